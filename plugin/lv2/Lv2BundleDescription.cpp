// The bundle's Turtle files, from the processor's own parameters and the
// factory bank: ports with their ranges, defaults and units, the plug-in's
// class and maker, the UI, and the presets with their port values and state.
#include "plugin/lv2/Lv2BundleDescription.h"
#include "plugin/lv2/Lv2PortTable.h"
#include "plugin/FactoryPresets.h"

#include <charconv>
#include <iostream>

namespace velvet::lv2
{
namespace
{
const juce::String pluginUri = VELVET_LV2_URI;
// The property that presetTtl() files the processor's saved state under.
const juce::String stateKey = pluginUri + ":StateString";

/** The maker as the .deb names it. */
constexpr const char* makerName = JucePlugin_Manufacturer;
constexpr const char* makerEmail = "support@velmor.example";

// Goes at the head of each of the four files, since Turtle prefixes hold only within the document
// that declares them.
const char* const prefixes =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

/** The shortest decimal that reads back as the same float, always with a
    point (0.1, -24.0, 100.0): hosts read a Turtle integer as an integer atom,
    and some take only float values for ports. */
juce::String number (float value)
{
    char text[32];
    // to_chars writes no terminating null, so the length comes from the end pointer it returns.
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    juce::String result (text, (size_t) (end - text));
    // to_chars writes 100.0f as "100", which becomes "100.0" here. Text that already has a point
    // or an exponent, such as "1e-05", stays as it is.
    return result.containsAnyOf (".e") ? result : result + ".0";
}

juce::String quoted (const juce::String& text)
{
    // Backslashes must be doubled first. In the other order, the backslash put before each quote
    // would itself be doubled and the quote would end the string early.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// Writes the inside of one port's brackets; dspTtl() adds the brackets and separators. The
// optional lines at the end each begin with the semicolon that closes the line before, so the text
// ends correctly whichever of them are present.
juce::String controlPortTtl (const ParameterPort& port, uint32_t index)
{
    juce::StringArray properties;
    if (port.toggled)
        properties.add ("lv2:toggled");
    if (port.integer)
        properties.add ("lv2:integer");
    if (port.logarithmic)
        properties.add ("pprop:logarithmic");

    juce::String ttl;
    ttl << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << (int) index << " ;\n"
        << "        lv2:symbol " << quoted (port.symbol) << " ;\n"
        << "        lv2:name " << quoted (port.name) << " ;\n"
        << "        lv2:default " << number (port.defaultValue) << " ;\n"
        << "        lv2:minimum " << number (port.minimum) << " ;\n"
        << "        lv2:maximum " << number (port.maximum);
    // The predicate is left out when there is nothing to list, because Turtle does not allow a
    // predicate without an object.
    if (! properties.isEmpty())
        ttl << " ;\n        lv2:portProperty " << properties.joinIntoString (" , ");
    // The unit is appended to the units: prefix unquoted, so it must be a name from that
    // vocabulary. Null means the port has no unit.
    if (port.unit != nullptr)
        ttl << " ;\n        units:unit units:" << port.unit;
    return ttl;
}

// Builds dsp.ttl as one long statement about the plug-in. Each port but the last ends by opening
// the bracket of the next, and the transport port closes the list with the full stop. A port added
// after it has to take over that ending.
juce::String dspTtl (const std::vector<ParameterPort>& parameterPorts)
{
    // The first two parts become LV2's minor and micro version: "3.2.1" gives 3 and 2, and the
    // last part shows only in doap:revision. A missing second part reads as 0.
    const auto versions = juce::StringArray::fromTokens (JucePlugin_VersionString, ".", "");

    juce::String ttl (prefixes);
    ttl << "<" << pluginUri << ">\n"
        << "    a lv2:Plugin , lv2:LimiterPlugin ;\n"
        << "    doap:name " << quoted (JucePlugin_Name) << " ;\n"
        << "    rdfs:comment \"Stereo mastering processor: five tone sections and a 50:1 limiter with a hard ceiling.\" ;\n"
        << "    doap:maintainer [\n"
        << "        a foaf:Organization ;\n"
        << "        foaf:name " << quoted (makerName) << " ;\n"
        << "        foaf:mbox <mailto:" << makerEmail << ">\n"
        << "    ] ;\n"
        << "    doap:release [ doap:revision " << quoted (JucePlugin_VersionString) << " ] ;\n"
        << "    lv2:minorVersion " << versions[0].getIntValue() << " ;\n"
        << "    lv2:microVersion " << versions[1].getIntValue() << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufs:boundedBlockLength ;\n"
        << "    opts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui <" << pluginUri << ":UI> ;\n"
        << "    lv2:port [\n";

    // The row is the direction and the column picks symbol or name; with the channel number added
    // this gives audio_in_1 or "Audio Out 2".
    const char* audioNames[2][2] { { "audio_in_", "Audio In " }, { "audio_out_", "Audio Out " } };
    for (int output = 0; output < 2; ++output)
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto index = output == 0 ? audioInputPorts[ch] : audioOutputPorts[ch];
            ttl << "        a " << (output == 0 ? "lv2:InputPort" : "lv2:OutputPort") << " , lv2:AudioPort ;\n"
                << "        lv2:index " << (int) index << " ;\n"
                << "        lv2:symbol \"" << audioNames[output][0] << (ch + 1) << "\" ;\n"
                << "        lv2:name \"" << audioNames[output][1] << (ch + 1) << "\" ;\n"
                << "        lv2:designation pg:" << (ch == 0 ? "left" : "right") << "\n"
                << "    ] , [\n";
        }

    // A parameter's port number is its place in the vector plus firstParameterPort, so reordering
    // the vector renumbers the ports.
    for (size_t i = 0; i < parameterPorts.size(); ++i)
        ttl << controlPortTtl (parameterPorts[i], firstParameterPort + (uint32_t) i) << "\n    ] , [\n";

    // The remaining ports have fixed numbers of their own and are marked connectionOptional, so a
    // host may leave them unconnected.
    ttl << "        a lv2:OutputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << (int) latencyPort << " ;\n"
        << "        lv2:symbol \"latency\" ;\n"
        << "        lv2:name \"Latency\" ;\n"
        << "        lv2:designation lv2:latency ;\n"
        << "        lv2:minimum 0.0 ;\n"
        << "        lv2:maximum 1024.0 ;\n"
        << "        lv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
        << "        units:unit units:frame\n"
        << "    ] , [\n"
        << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << (int) enabledPort << " ;\n"
        << "        lv2:symbol \"enabled\" ;\n"
        << "        lv2:name \"Enabled\" ;\n"
        << "        lv2:designation lv2:enabled ;\n"
        << "        lv2:default 1.0 ;\n"
        << "        lv2:minimum 0.0 ;\n"
        << "        lv2:maximum 1.0 ;\n"
        << "        lv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI\n"
        << "    ] , [\n"
        << "        a lv2:InputPort , atom:AtomPort ;\n"
        << "        lv2:index " << (int) transportPort << " ;\n"
        << "        lv2:symbol \"transport\" ;\n"
        << "        lv2:name \"Host Transport\" ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports time:Position ;\n"
        << "        lv2:portProperty lv2:connectionOptional\n"
        << "    ] .\n";
    return ttl;
}

juce::String uiTtl()
{
    juce::String ttl (prefixes);
    // A host must offer all of the required features to open the UI, while the optional ones may
    // be missing. The instance-access URI is written in full because prefixes declares no short
    // form for it.
    ttl << "<" << pluginUri << ":UI>\n"
        << "    lv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "    lv2:optionalFeature ui:resize , ui:touch ;\n"
        << "    lv2:extensionData ui:idleInterface , ui:resize .\n";
    return ttl;
}

// One preset before it becomes Turtle. presetTtl() looks up values by port symbol, so a port
// without an entry keeps its default.
struct Preset
{
    juce::String uri, label, comment;
    std::vector<PresetValue> values; // empty: the defaults
};

std::vector<Preset> allPresets()
{
    // The "Default" preset keeps the address earlier versions gave it.
    std::vector<Preset> presets { { pluginUri + ":preset1", "Default", "every control at its default", {} } };

    for (const auto& p : factoryPresets)
    {
        // "Warm Glue" would give an address ending in ":preset:warm-glue". Only case and spaces
        // are changed, so names must otherwise suit a URI and must differ in more than case, or
        // two presets would share one address.
        const auto slug = juce::String (p.name).toLowerCase().replaceCharacter (' ', '-');
        const auto values = parameterValues (p);
        presets.push_back ({ pluginUri + ":preset:" + slug, p.name, p.purpose, { values.begin(), values.end() } });
    }
    return presets;
}

// Hosts read the manifest first to learn what the bundle holds, and follow rdfs:seeAlso for the
// details. The file names here must match those writeBundle() writes, and binary must already be
// escaped for use as a URI.
juce::String manifestTtl (const juce::String& binary, const std::vector<Preset>& presets)
{
    juce::String ttl (prefixes);
    ttl << "<" << pluginUri << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << binary << "> ;\n"
        << "    rdfs:seeAlso <dsp.ttl> .\n\n"
        << "<" << pluginUri << ":UI>\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:binary <" << binary << "> ;\n"
        << "    rdfs:seeAlso <ui.ttl> .\n";

    for (const auto& preset : presets)
        ttl << "\n<" << preset.uri << ">\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << pluginUri << "> ;\n"
            << "    rdfs:label " << quoted (preset.label) << " ;\n"
            << "    rdfs:seeAlso <presets.ttl> .\n";
    return ttl;
}

/** A preset: every parameter port's value and, for hosts that restore the
    state with a preset, the blob the processor saves for that setting. */
juce::String presetTtl (const Preset& preset, const std::vector<ParameterPort>& ports)
{
    // Each preset gets a new processor, so nothing set for one preset can end up in the saved
    // state of the next.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    const auto& parameters = processor->getParameters();

    juce::String ttl;
    ttl << "<" << preset.uri << ">\n"
        << "    a pset:Preset ;\n"
        << "    lv2:appliesTo <" << pluginUri << "> ;\n"
        << "    rdfs:label " << quoted (preset.label) << " ;\n"
        << "    rdfs:comment " << quoted (preset.comment) << " ;\n"
        << "    lv2:port ";

    for (size_t i = 0; i < ports.size(); ++i)
    {
        // Starts from the default, which a matching entry of the preset replaces. The result goes
        // both to the processor and into the port's value, so the state blob and the port list
        // describe the same setting.
        float value = ports[i].defaultValue;
        for (const auto& v : preset.values)
            if (ports[i].symbol == v.id)
                value = v.value;

        // Relies on ports having the same order as the processor's parameters. The setter takes a
        // normalised value: on a linear range from -24 to 24, a value of 0 is passed as 0.5.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]))
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));

        ttl << (i == 0 ? "[\n" : " , [\n")
            << "        lv2:symbol " << quoted (ports[i].symbol) << " ;\n"
            << "        pset:value " << number (value) << "\n"
            << "    ]";
    }

    juce::MemoryBlock blob;
    // Taken after the loop, when every port's value has been applied. toBase64Encoding() uses
    // JUCE's own format, with the size in front, so it has to be read back with JUCE's
    // fromBase64Encoding().
    processor->getStateInformation (blob);
    ttl << " ;\n    state:state [\n"
        << "        <" << stateKey << "> " << quoted (blob.toBase64Encoding()) << "\n"
        << "    ] .\n\n";
    return ttl;
}

juce::Result writeFile (const juce::File& file, const juce::String& text)
{
    // The two false arguments choose UTF-8 without a byte order mark, and the last one gives plain
    // newlines on every platform.
    return file.replaceWithText (text, false, false, "\n") ? juce::Result::ok()
                                                           : juce::Result::fail ("cannot write " + file.getFullPathName());
}

int writeBundle (const char* libraryPath)
{
    try
    {
        // Processors are made here without a host, so JUCE's message manager has to be set up
        // first. Being declared first, it is also destroyed last, after the objects that depend on
        // it.
        const juce::ScopedJuceInitialiser_GUI framework;
        // A relative path is resolved against the working directory, and an absolute one is used
        // as it is.
        const auto library = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (libraryPath));
        // The name is written into the manifest as a relative URI, so a space, for instance,
        // becomes %20.
        const auto binary = juce::URL::addEscapeChars (library.getFileName(), false);

        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        const auto ports = describeParameterPorts (*processor);
        // This processor serves only to describe the ports. They are used after it is gone, so
        // they must not point into it.
        processor.reset();

        // The manifest and presets.ttl are both made from this one list, which keeps their preset
        // addresses the same.
        const auto presets = allPresets();
        juce::String presetText (prefixes);
        for (const auto& preset : presets)
            presetText << presetTtl (preset, ports);

        // The whole list is built before the loop starts, so an exception while making a text
        // leaves the files untouched. A failed write stops the loop, and files written before it
        // remain.
        for (const auto& [name, text] : { std::pair { "manifest.ttl", manifestTtl (binary, presets) },
                                          std::pair { "dsp.ttl", dspTtl (ports) },
                                          std::pair { "ui.ttl", uiTtl() },
                                          std::pair { "presets.ttl", presetText } })
            if (const auto result = writeFile (library.getSiblingFile (name), text); result.failed())
            {
                std::cerr << result.getErrorMessage() << '\n';
                return 1;
            }
        return 0;
    }
    catch (const std::exception& e)
    {
        // The caller reaches this function through a plain function pointer from another binary,
        // so exceptions end here as a message and a return value of 1.
        std::cerr << "cannot describe the bundle: " << e.what() << '\n';
        return 1;
    }
}
} // namespace

const BundleDescriber& bundleDescriber()
{
    // A static object keeps its address valid after the return. DescribeBundle.cpp declares this
    // struct separately, so the two layouts must stay the same.
    static const BundleDescriber describer { writeBundle };
    return describer;
}
} // namespace velvet::lv2
