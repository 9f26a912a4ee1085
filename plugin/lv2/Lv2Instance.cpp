// The framework's Linux message loop needs its X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/lv2/Lv2Instance.h"

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#include <lv2/core/lv2_util.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velvet::lv2
{
namespace
{
    /** The longest piece handed to the processor at once; longer runs, and
        runs of hosts that give no bound, are cut into pieces. */
    constexpr int largestPiece = 8192;

    /** The host's block bound (maxBlockLength, else nominalBlockLength), or 0. */
    int blockLengthOption (const LV2_Options_Option* options, const LV2_URID_Map* map)
    {
        // Both are needed: option keys are URIDs, which mean nothing without the host's map. The 0
        // returned here leaves maxBlock at its default.
        if (options == nullptr || map == nullptr)
            return 0;

        const auto maxKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
        const auto nominalKey = map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength);
        const auto intType = map->map (map->handle, LV2_ATOM__Int);
        int maxLength = 0, nominalLength = 0;

        // The array ends at the entry whose key is 0. Type and size are checked before the value
        // is read, so an option in another format counts as absent.
        for (auto* o = options; o->key != 0; ++o)
            if (o->type == intType && o->size == sizeof (int32_t) && o->value != nullptr)
            {
                const auto value = *static_cast<const int32_t*> (o->value);
                if (o->key == maxKey)
                    maxLength = value;
                else if (o->key == nominalKey)
                    nominalLength = value;
            }

        // The maximum wins whichever order the options came in. With no maximum and a nominal
        // length of 512 the result is 512; a negative nominal length becomes 0, which the
        // constructor takes as no bound.
        return maxLength > 0 ? maxLength : juce::jmax (0, nominalLength);
    }
}

EditorPortLink::EditorPortLink()
{
    // NaN compares unequal to everything, so the UI cannot take a value for the host's change
    // before run() has stored one.
    for (auto& value : fromPort)
        value.store (std::numeric_limits<float>::quiet_NaN());
    for (auto& held : heldByEditor)
        held.store (false);
}

struct Lv2Instance::MessageLoop
{
    // Declared before the thread so that the framework is initialised when the thread is obtained
    // and still there when it is let go: members are destroyed in reverse order.
    juce::ScopedJuceInitialiser_GUI framework;
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

Lv2Instance::Lv2Instance (double rate, const LV2_Feature* const* features)
    : messageLoop (std::make_unique<MessageLoop>()), sampleRate (rate)
{
    // The AudioProcessor constructor picks this type up, so it has to be set before the processor
    // is created, and it is put back afterwards so that it does not carry over to another one.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    processor.reset (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->enableAllBuses();

    const auto& all = processor->getParameters();
    const auto ports = describeParameterPorts (*processor);
    jassert (all.size() == numParameters && ports.size() == (size_t) numParameters);

    // One index means the same parameter in all these arrays, in the processor's list and in the
    // ports, where parameter i sits at firstParameterPort + i.
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        parameters[i] = dynamic_cast<juce::RangedAudioParameter*> (all[(int) i]);
        portMinimum[i] = ports[i].minimum;
        portMaximum[i] = ports[i].maximum;
        portStep[i] = ports[i].step;
        // A host starts each port at its declared default; that is not a change.
        lastPortValue[i] = ports[i].defaultValue;
    }

    // Without a map the keys all stay 0; save() and restore() then refuse, and readTransport()
    // skips the port.
    urids = static_cast<const LV2_URID_Map*> (lv2_features_data (features, LV2_URID__map));
    if (urids != nullptr)
    {
        stateKey = map (VELVET_LV2_URI ":StateString");
        programKey = map (VELVET_LV2_URI ":Program");
        atomString = map (LV2_ATOM__String);
        atomInt = map (LV2_ATOM__Int);
        atomSequence = map (LV2_ATOM__Sequence);
    }

    // A bound of 256 gives pieces of 256, one of 16384 is cut to 8192, and without a bound the
    // member's default of 4096 stays.
    if (const auto bound = blockLengthOption (static_cast<const LV2_Options_Option*> (lv2_features_data (features, LV2_OPTIONS__options)), urids); bound > 0)
        maxBlock = juce::jmin (bound, largestPiece);

    transport.initialise (urids, sampleRate);
    processor->setPlayHead (&transport);
    // maxBlock must be final by now: the scratch buffer and the processor are both sized by it,
    // and run() relies on that for each piece.
    scratch.setSize (2, maxBlock);
    prepare();
}

Lv2Instance::~Lv2Instance()
{
    // The processor holds a plain pointer to transport, which as a later member would be destroyed
    // before it. Detaching the play head and destroying the processor here keeps both transport
    // and the message loop alive until it is gone.
    processor->setPlayHead (nullptr);
    processor->releaseResources();
    processor.reset();
}

LV2_URID Lv2Instance::map (const char* uri) const
{
    // Precondition: urids is not null. The constructor calls this only after checking.
    return urids->map (urids->handle, uri);
}

void Lv2Instance::prepare()
{
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
    processor->prepareToPlay (sampleRate, maxBlock);
}

void Lv2Instance::connect (uint32_t port, void* data) noexcept
{
    // The subtraction turns a port number into an array index, which needs each group of ports to
    // be contiguous: port 3 becomes audioOut[1], port 5 controlPorts[1].
    if (port == audioInputPorts[0] || port == audioInputPorts[1])
        audioIn[port - audioInputPorts[0]] = static_cast<const float*> (data);
    else if (port == audioOutputPorts[0] || port == audioOutputPorts[1])
        audioOut[port - audioOutputPorts[0]] = static_cast<float*> (data);
    else if (port >= firstParameterPort && port < firstParameterPort + numParameters)
        controlPorts[port - firstParameterPort] = static_cast<const float*> (data);
    else if (port == latencyPort)
        latency = static_cast<float*> (data);
    else if (port == enabledPort)
        enabled = static_cast<const float*> (data);
    else if (port == transportPort)
        transportIn = static_cast<const LV2_Atom_Sequence*> (data);
}

void Lv2Instance::activate()
{
    // The processor was prepared at instantiation; after a deactivation the
    // host starts a new stream, which starts from silence.
    if (needsFreshStart)
    {
        processor->releaseResources();
        prepare();
        needsFreshStart = false;
    }
}

void Lv2Instance::deactivate() noexcept
{
    // Only a mark: the release and the new preparation wait for the next activate(), so an
    // instance that is deactivated and then destroyed is not prepared again.
    needsFreshStart = true;
}

void Lv2Instance::applyPortChanges() noexcept
{
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        if (controlPorts[i] == nullptr)
            continue;

        const float value = *controlPorts[i];
        // Only a change of the port moves the parameter: a state or the
        // editor may have set it since, and an unchanged port says nothing.
        if (std::isnan (value) || value == lastPortValue[i])
            continue;

        // Recorded before the hold is checked, so a value that arrives while the editor holds the
        // parameter is used up. Otherwise an old echo would still look like a change once the hold
        // ends and would pull the parameter back.
        lastPortValue[i] = value;

        if (link.heldByEditor[i].load (std::memory_order_acquire))
            continue;

        auto& p = *parameters[i];
        // Only the parameter gets the limited value; lastPortValue keeps the raw one. On a port
        // ranging from 0 to 1, a 1.5 sets 1, and the same 1.5 in the next run is no change.
        const float normalised = p.convertTo0to1 (juce::jlimit (portMinimum[i], portMaximum[i], value));
        if (normalised != p.getValue())
            p.setValueNotifyingHost (normalised);

        // Stores the value as portValue() reads it back, not the raw port value, because the UI
        // compares it for exact equality with its own portValue() result.
        link.fromPort[i].store (portValue ((int) i), std::memory_order_release);
    }
}

float Lv2Instance::portValue (int index) const noexcept
{
    const auto& p = *parameters[(size_t) index];
    return onStepGrid (p.convertFrom0to1 (p.getValue()), portStep[(size_t) index]);
}

void Lv2Instance::readTransport() noexcept
{
    // The test for 0 matters without a map: atomSequence is then 0 and would match an atom whose
    // type is 0.
    if (transportIn != nullptr && atomSequence != 0 && transportIn->atom.type == atomSequence)
        transport.read (*transportIn);
}

void Lv2Instance::run (uint32_t frames) noexcept
{
    // Parameters and transport are brought up to date once, before any audio, so all pieces of
    // this run start from the host's current values.
    applyPortChanges();
    readTransport();

    // An unconnected port counts as enabled; a value of 0 or below bypasses.
    const bool bypassed = enabled != nullptr && *enabled <= 0.0f;
    auto* const* pieceData = scratch.getArrayOfWritePointers();

    // With maxBlock at 4096, 10000 frames become pieces of 4096, 4096 and 1808. With 0 frames the
    // loop is skipped, but the ports have been read and the latency is still reported.
    for (uint32_t done = 0; done < frames;)
    {
        const int piece = (int) std::min<uint32_t> (frames - done, (uint32_t) maxBlock);

        // Through the scratch buffer: the host may hand the same buffer as
        // input and output, or leave a port unconnected.
        for (int ch = 0; ch < 2; ++ch)
        {
            if (audioIn[ch] != nullptr)
                std::copy_n (audioIn[ch] + done, piece, pieceData[ch]);
            else
                std::fill_n (pieceData[ch], piece, 0.0f);
        }

        // Wraps the scratch memory without allocating; its length is the piece's, so a short last
        // piece does not expose stale samples behind it.
        juce::AudioBuffer<float> audio (pieceData, 2, piece);
        if (bypassed)
            processor->processBlockBypassed (audio, noMidi);
        else
            processor->processBlock (audio, noMidi);

        for (int ch = 0; ch < 2; ++ch)
            if (audioOut[ch] != nullptr)
                std::copy_n (pieceData[ch], piece, audioOut[ch] + done);

        // Moved on after each piece, so that the play head has advanced by its length when the
        // next one is processed.
        transport.advance (piece);
        done += (uint32_t) piece;
    }

    if (latency != nullptr)
        *latency = (float) processor->getLatencySamples();
}

void Lv2Instance::takePortValuesAsSeen() noexcept
{
    // After a restored state, the ports hold what the host had before (an
    // older session stored no port values at all): only a later change of a
    // port moves its parameter away from the restored setting.
    for (size_t i = 0; i < (size_t) numParameters; ++i)
        if (controlPorts[i] != nullptr && ! std::isnan (*controlPorts[i]))
            lastPortValue[i] = *controlPorts[i];
}

LV2_State_Status Lv2Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (urids == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    const auto text = blob.toBase64Encoding();
    // The byte count excludes the terminating zero, so 1 is added; restore() strips it again.
    return store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (urids == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    uint32_t type = 0, flags = 0;

    // Presets saved by earlier versions name the one program, "Default".
    if (const auto* program = retrieve (handle, programKey, &size, &type, &flags);
        program != nullptr && type == atomInt && size == sizeof (int32_t))
    {
        // The host's pointer need not be aligned for an int32_t, hence the unaligned read. When
        // this branch is taken, the state string is not looked at.
        processor->setCurrentProgram (juce::readUnaligned<int32_t> (program));
    }
    else if (const auto* data = retrieve (handle, stateKey, &size, &type, &flags); data != nullptr)
    {
        // Returns before anything is changed: neither the parameters nor the port values taken as
        // seen.
        if (type != atomString)
            return LV2_STATE_ERR_BAD_TYPE;

        // A string property's size counts its terminating zero.
        const auto* text = static_cast<const char*> (data);
        // Accepts text with or without the zero: "abc" stored in 4 bytes or in 3 gives length 3
        // both times. The check for size 0 keeps the index from wrapping around.
        const auto length = size > 0 && text[size - 1] == '\0' ? size - 1 : size;
        juce::MemoryBlock blob;
        if (blob.fromBase64Encoding (juce::String::fromUTF8 (text, (int) juce::jmin (length, (size_t) std::numeric_limits<int>::max()))))
            processor->setStateInformation (blob.getData(), (int) blob.getSize());
    }

    takePortValuesAsSeen();
    return LV2_STATE_SUCCESS;
}
} // namespace velvet::lv2
