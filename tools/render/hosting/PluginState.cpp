#include "hosting/PluginState.h"
#include "common/RenderError.h"
#include "plugin/StateLimits.h"

#include <cstring>
#include <optional>
#include <utility>

namespace velvet::render
{
namespace
{
    // The state as JUCE's VST3 host keeps it: the component's and the
    // controller's streams, base64 in an XML wrapper.
    constexpr const char* hostStateTag = "VST3PluginState";
    constexpr const char* componentTag = "IComponent";
    constexpr uint32_t blobMagic = 0x21324356; // "VC2!"
    constexpr size_t blobHeaderSize = 8;

    uint32_t readLittleEndian32 (const void* p)
    {
        uint32_t v;
        std::memcpy (&v, p, sizeof v);
        return juce::ByteOrder::swapIfBigEndian (v);
    }

    int64_t readLittleEndian64 (const void* p)
    {
        int64_t v;
        std::memcpy (&v, p, sizeof v);
        return (int64_t) juce::ByteOrder::swapIfBigEndian ((uint64_t) v);
    }

    RenderError badFile (const juce::String& origin, const juce::String& why)
    {
        return RenderError ((origin + ": " + why).toStdString());
    }

    /** Runs f on the VST3 client view of a hosted instance. The framework
        hands the view over as a temporary that lives only during the visit,
        so f runs inside it; keeping a pointer to the view for later would
        read a dead stack frame. */
    template <typename Function>
    auto withVst3Client (juce::AudioPluginInstance& instance, Function&& f)
    {
        using Result = decltype (f (std::declval<const juce::ExtensionsVisitor::VST3Client&>()));

        struct Visit final : juce::ExtensionsVisitor
        {
            explicit Visit (Function& fn) : function (fn) {}
            void visitVST3Client (const VST3Client& c) override { result = function (c); }
            Function& function;
            std::optional<Result> result;
        };

        Visit visit (f);
        instance.getExtensions (visit);

        if (! visit.result.has_value())
            throw RenderError ("the hosted plug-in is not a VST3 plug-in");

        return std::move (*visit.result);
    }
}

juce::MemoryBlock validatedStateBlob (const juce::MemoryBlock& data, const juce::String& origin)
{
    const auto size = data.getSize();
    const auto* bytes = static_cast<const char*> (data.getData());

    if (size <= blobHeaderSize || readLittleEndian32 (bytes) != blobMagic)
        throw badFile (origin, "not a Velmor Astrane Zarel Master state (it lacks the \"VC2!\" header)");

    const auto length = readLittleEndian32 (bytes + 4);

    if (length == 0 || (length & 0x80000000u) != 0 || blobHeaderSize + length + 1 > size)
        throw badFile (origin, "the state is truncated or its length field is damaged");

    if (length > (uint32_t) maxStateBytes)
        throw badFile (origin, "the state is larger than any this plug-in writes");

    if (! xmlSafeToParse (bytes + blobHeaderSize, length, maxStateNesting))
        throw badFile (origin, "the state's settings cannot be read (its elements nest too deeply or hold an instruction)");

    if (! utf8WellFormed (bytes + blobHeaderSize, length))
        throw badFile (origin, "the state's settings cannot be read (its text is not valid UTF-8)");

    const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes, (int) size);

    if (xml == nullptr || ! xml->hasTagName ("VelvetPress"))
        throw badFile (origin, "the state's settings cannot be read");

    juce::MemoryBlock blob (bytes, blobHeaderSize + length + 1);
    return blob;
}

void validatePresetFile (const juce::MemoryBlock& data, const juce::String& origin)
{
    // A .vstpreset: "VST3", version, 32-character class id, offset of the
    // chunk list; the list holds (id, offset, size) entries, "Comp" being the
    // component's state.
    constexpr size_t headerSize = 48;
    const auto size = (int64_t) data.getSize();
    const auto* bytes = static_cast<const char*> (data.getData());

    if (size < (int64_t) headerSize || std::memcmp (bytes, "VST3", 4) != 0)
        throw badFile (origin, "not a VST3 preset file");

    const auto listOffset = readLittleEndian64 (bytes + 40);

    // listOffset comes from the file: compared without adding to it, so that
    // a value near the int64 limit cannot overflow.
    if (listOffset < (int64_t) headerSize || listOffset > size - 8 || std::memcmp (bytes + listOffset, "List", 4) != 0)
        throw badFile (origin, "the preset's chunk list is missing or damaged");

    const auto entries = (int64_t) readLittleEndian32 (bytes + listOffset + 4);

    if (entries > (size - listOffset - 8) / 20)
        throw badFile (origin, "the preset's chunk list is damaged");

    for (int64_t i = 0; i < entries; ++i)
    {
        const auto* entry = bytes + listOffset + 8 + i * 20;
        const auto offset = readLittleEndian64 (entry + 4);
        const auto length = readLittleEndian64 (entry + 12);

        if (offset < 0 || length < 0 || offset > size || length > size - offset)
            throw badFile (origin, "a chunk of the preset lies outside the file");

        if (std::memcmp (entry, "Comp", 4) == 0)
        {
            validatedStateBlob (juce::MemoryBlock (bytes + offset, (size_t) length), origin);
            return;
        }
    }

    throw badFile (origin, "the preset holds no plug-in state");
}

juce::MemoryBlock readStateBlob (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = xml != nullptr && xml->hasTagName (hostStateTag) ? xml->getChildByName (componentTag) : nullptr;
    juce::MemoryBlock componentState;

    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
        throw RenderError ("the plug-in returned no state");

    return validatedStateBlob (componentState, "the plug-in's state");
}

void writeStateBlob (juce::AudioPluginInstance& instance, const juce::MemoryBlock& blob)
{
    // Handing the blob over as the component's stream is what a DAW does when
    // it reopens a project: the plug-in reads its parameters from it, and the
    // host then syncs its controller and its own parameter cache.
    juce::XmlElement hostState (hostStateTag);
    hostState.createNewChildElement (componentTag)->addTextElement (blob.toBase64Encoding());

    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (hostState, data);
    instance.setStateInformation (data.getData(), (int) data.getSize());
}

juce::MemoryBlock readPreset (juce::AudioPluginInstance& instance)
{
    auto preset = withVst3Client (instance, [] (const auto& client) { return client.getPreset(); });

    if (preset.isEmpty())
        throw RenderError ("the plug-in could not save a preset");

    return preset;
}

void writePreset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& preset, const juce::String& origin)
{
    validatePresetFile (preset, origin);

    if (! withVst3Client (instance, [&] (const auto& client) { return client.setPreset (preset); }))
        throw badFile (origin, "the preset belongs to another plug-in or cannot be loaded");
}
} // namespace velvet::render

namespace velvet::render
{
double storedValue (const juce::MemoryBlock& blob, const juce::String& id, double fallback)
{
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
        for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id && param->hasAttribute ("value"))
                return param->getDoubleAttribute ("value");

    return fallback;
}
} // namespace velvet::render
