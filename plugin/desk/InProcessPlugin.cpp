/*
 * Presents an ordinary processor as a hosted plug-in instance, so code written for hosted plug-ins
 * can drive it. InProcessSource makes a new processor for each instance, gives it the stored state
 * and wraps it; InProcessInstance then forwards preparation, audio and parameters to it. State
 * passing through the instance is wrapped in the host's XML, while the source hands its stored
 * blob straight to the processor.
 */
#include "plugin/desk/InProcessPlugin.h"

namespace velvet::desk
{
namespace
{
    // How the framework's VST3 host wraps a plug-in's own state; the
    // renderer reads and writes the blob inside it.
    constexpr const char* hostStateTag = "VST3PluginState";
    constexpr const char* componentTag = "IComponent";

    /** One of the processor's parameters as a VST3 host lists it. */
    class ForwardedParameter final : public juce::HostedAudioProcessorParameter
    {
    public:
        // A parameter without an id of its own is hashed by its index written as text. The mask
        // clears the top bit so the number is never negative: a hash of -1 becomes 2147483647.
        explicit ForwardedParameter (juce::AudioProcessorParameter& p) : inner (p)
        {
            const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&p);
            const auto id = withId != nullptr ? withId->getParameterID() : juce::String (p.getParameterIndex());
            hostId = juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
        }

        juce::String getParameterID() const override { return hostId; }
        float getValue() const override { return inner.getValue(); }
        void setValue (float value) override
        {
            // As the framework's VST3 wrapper hands a host's value over: set,
            // then tell the parameter's listeners (the processor's parameter
            // tree among them).
            inner.setValue (value);
            inner.sendValueChangedMessageToListeners (value);
        }
        float getDefaultValue() const override { return inner.getDefaultValue(); }
        juce::String getName (int length) const override { return inner.getName (length); }
        juce::String getLabel() const override { return inner.getLabel(); }
        int getNumSteps() const override { return inner.getNumSteps(); }
        bool isDiscrete() const override { return inner.isDiscrete(); }
        bool isBoolean() const override { return inner.isBoolean(); }
        juce::String getText (float value, int length) const override { return inner.getText (value, length); }
        float getValueForText (const juce::String& text) const override { return inner.getValueForText (text); }

    private:
        // Belongs to the wrapped processor, so it may be used only while that processor lives.
        juce::AudioProcessorParameter& inner;
        juce::String hostId;
    };
}

InProcessInstance::InProcessInstance (std::unique_ptr<juce::AudioProcessor> processor)
    : juce::AudioPluginInstance (BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      inner (std::move (processor))
{
    // Added in the processor's own order, so an index means the same parameter inside and out. The
    // processor must not be null.
    for (auto* parameter : inner->getParameters())
        addHostedParameter (std::make_unique<ForwardedParameter> (*parameter));
}

InProcessInstance::~InProcessInstance() = default;

void InProcessInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = inner->getName();
    description.descriptiveName = inner->getName();
    description.pluginFormatName = "In process";
    description.numInputChannels = getTotalNumInputChannels();
    description.numOutputChannels = getTotalNumOutputChannels();
}

bool InProcessInstance::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return inner->checkBusesLayoutSupported (layouts);
}

void InProcessInstance::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // The layout, the offline flag and the rate go in before preparation, so the processor can
    // size itself by them. The latency is read last because preparing may change it.
    inner->setBusesLayout (getBusesLayout());
    inner->setNonRealtime (isNonRealtime());
    inner->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    inner->prepareToPlay (sampleRate, maximumBlockSize);
    setLatencySamples (inner->getLatencySamples());
}

void InProcessInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    inner->processBlock (buffer, midi);
}

void InProcessInstance::getStateInformation (juce::MemoryBlock& destination)
{
    // The processor's blob becomes base64 text in a component element under the host's root tag,
    // and that XML is then packed as binary. setStateInformation() undoes these steps in reverse,
    // so the two must change together.
    juce::MemoryBlock blob;
    inner->getStateInformation (blob);
    juce::XmlElement hostState (hostStateTag);
    hostState.createNewChildElement (componentTag)->addTextElement (blob.toBase64Encoding());
    copyXmlToBinary (hostState, destination);
}

void InProcessInstance::setStateInformation (const void* data, int size)
{
    const auto xml = getXmlFromBinary (data, size);
    // Data that is not packed XML, has another root tag, lacks the component element or fails to
    // decode leaves the processor's state as it was.
    const auto* component = xml != nullptr && xml->hasTagName (hostStateTag) ? xml->getChildByName (componentTag) : nullptr;
    juce::MemoryBlock blob;

    if (component != nullptr && blob.fromBase64Encoding (component->getAllSubText()))
        inner->setStateInformation (blob.getData(), (int) blob.getSize());
}

InProcessSource::InProcessSource (Factory factory, juce::MemoryBlock startState)
    : makeProcessor (std::move (factory)), state (std::move (startState))
{
}

std::unique_ptr<juce::AudioPluginInstance> InProcessSource::createInstance (double sampleRate, int blockSize) const
{
    // The factory must return a processor, as the result is used unchecked. The stored blob is
    // only read, so later instances start from the same setting.
    auto processor = makeProcessor();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    return std::make_unique<InProcessInstance> (std::move (processor));
}
} // namespace velvet::desk
