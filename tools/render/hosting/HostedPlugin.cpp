#include "hosting/HostedPlugin.h"
#include "common/RenderError.h"
#include "hosting/PluginState.h"

namespace velvet::render
{
HostedPlugin::HostedPlugin (const PluginSource& source, const PluginSetup& setup,
                            double sampleRate, int channels, int blockSize)
    : instance (source.createInstance (sampleRate, blockSize))
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! instance->setBusesLayout (layout))
        throw RenderError ("the plug-in refuses " + set.getDescription().toLowerCase().toStdString() + " audio");

    // Settings go in before preparation, so every control starts at its
    // value instead of gliding there during the first milliseconds.
    applyPluginSetup (*instance, setup);

    // Offline, as a DAW's bounce: the VST3 hosting passes the flag on as
    // offline processing in the process setup and in every process call.
    instance->setNonRealtime (true);
    instance->prepareToPlay (sampleRate, blockSize);
}

HostedPlugin::~HostedPlugin()
{
    if (instance != nullptr)
        instance->releaseResources();
}

int HostedPlugin::latencySamples() const
{
    return instance->getLatencySamples();
}

juce::MemoryBlock HostedPlugin::stateBlob()
{
    return readStateBlob (*instance);
}

void HostedPlugin::process (juce::AudioBuffer<float>& block)
{
    instance->processBlock (block, noMidi);
    noMidi.clear();
}
} // namespace velvet::render
