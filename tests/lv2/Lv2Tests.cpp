// The built LV2 bundle as Linux hosts meet it: found and described by the
// lilv tools, hosted through lilv and Debian's lv2apply, and compared with
// the VST3 as velvet-render hosts it: the same sound and the same state blob.
#include "LilvHost.h"
#include "Lv2TestSupport.h"
#include "../render/RenderTestSupport.h"
#include "plugin/FactoryPresets.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>

using namespace velvet::lv2test;
using velvet::render::test::readAudio;
using velvet::render::test::runRenderer;
using velvet::render::test::testProgramme;
using velvet::render::test::writeWav;

namespace
{
struct ExpectedParameter
{
    const char* symbol;
    const char* name;
    float minimum, maximum, defaultValue;
    bool toggle;
    const char* unit;
    bool logarithmic;
};

// Host order, as the VST3 lists them, on ports 4 to 18.
constexpr ExpectedParameter expectedParameters[] {
    { "in", "Input (dB)", -24.0f, 24.0f, 0.0f, false, LV2_UNITS__db, false },
    { "weight", "Body", 0.0f, 1.0f, 0.0f, false, nullptr, false },
    { "ignite", "Density", 0.0f, 1.0f, 0.0f, false, nullptr, false },
    { "heat", "Tape", 0.0f, 1.0f, 0.0f, false, nullptr, false },
    { "air", "Sheen", 0.0f, 1.0f, 0.0f, false, nullptr, false },
    { "punch", "Attack", 0.0f, 1.0f, 0.0f, false, nullptr, false },
    { "out", "Output (dB)", -24.0f, 24.0f, 0.0f, false, LV2_UNITS__db, false },
    { "body_enabled", "Body Enabled", 0.0f, 1.0f, 1.0f, true, nullptr, false },
    { "density_enabled", "Density Enabled", 0.0f, 1.0f, 1.0f, true, nullptr, false },
    { "tape_enabled", "Tape Enabled", 0.0f, 1.0f, 1.0f, true, nullptr, false },
    { "sheen_enabled", "Sheen Enabled", 0.0f, 1.0f, 1.0f, true, nullptr, false },
    { "attack_enabled", "Attack Enabled", 0.0f, 1.0f, 1.0f, true, nullptr, false },
    { "limiter_enabled", "Limiter Enabled", 0.0f, 1.0f, 0.0f, true, nullptr, false },
    { "limiter_threshold", "Limiter Threshold", -30.0f, 0.0f, -2.0f, false, LV2_UNITS__db, false },
    { "limiter_release", "Limiter Release", 1.0f, 1000.0f, 100.0f, false, LV2_UNITS__ms, true },
};

/** Parameter values as the plug-in's state blob holds them. */
std::map<juce::String, double> storedValues (const juce::MemoryBlock& blob)
{
    std::map<juce::String, double> values;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
    return values;
}

/** Runs one block of silence, so that the ports reach the parameters. */
void runSilence (Instance& plugin, int frames = 256)
{
    juce::AudioBuffer<float> silence (2, frames);
    silence.clear();
    plugin.run (silence.getArrayOfReadPointers(), silence.getArrayOfWritePointers(), frames);
}

/** Expects every parameter at its default except those in `settings`. */
void expectSetting (const juce::MemoryBlock& blob, const std::vector<std::pair<const char*, float>>& settings)
{
    const auto values = storedValues (blob);
    ASSERT_EQ (values.size(), std::size (expectedParameters));
    for (const auto& p : expectedParameters)
    {
        double expected = p.defaultValue;
        for (const auto& [id, value] : settings)
            if (juce::String (id) == p.symbol)
                expected = value;
        EXPECT_NEAR (values.at (p.symbol), expected, 1.0e-5) << p.symbol;
    }
}
} // namespace

TEST (Lv2Bundle, TheLilvToolsFindThePluginItsClassMakerPresetsAndUi)
{
    auto listed = juce::StringArray::fromLines (runTool ({ "lv2ls" }).output);
    listed.removeEmptyStrings();
    EXPECT_EQ (listed.indexOf (pluginUri), 0) << listed.joinIntoString ("\n");
    EXPECT_EQ (listed.size(), 1);

    // With the LV2 specifications' own bundles beside it, as every host
    // has them, lilv knows the class by its label.
    setenv ("LV2_PATH", VELVET_LV2_BUNDLE_PARENT ":/usr/lib/lv2", 1);
    const auto info = juce::String (runTool ({ "lv2info", pluginUri }).output);
    setenv ("LV2_PATH", VELVET_LV2_BUNDLE_PARENT, 1);
    for (const auto* line : { "Name:              " VELVET_PLUGIN_NAME "\n",
                              "Class:             Limiter Plugin\n",
                              "Author:            Velmor\n",
                              "Author Email:      mailto:support@velmor.example\n",
                              "Has latency:       yes, reported by port 19\n",
                              "Class:  http://lv2plug.in/ns/extensions/ui#X11UI" })
        EXPECT_TRUE (info.contains (line)) << line << "\n" << info;
    EXPECT_TRUE (info.contains ("UIs:\n\t\t" + pluginUri + ":UI\n")) << info;
    EXPECT_FALSE (info.containsIgnoreCase ("error")) << info;

    // Nothing required: lv2apply, for one, gives no features at all.
    EXPECT_FALSE (info.contains ("Required Features")) << info;
    EXPECT_TRUE (info.contains ("http://lv2plug.in/ns/ext/urid#map")) << "offered as optional";

    // The ten factory presets and the default, in the host's list.
    const auto presets = info.fromFirstOccurrenceOf ("Presets: \n", false, false).upToFirstOccurrenceOf ("\n\n", false, false);
    auto names = juce::StringArray::fromLines (presets);
    names.trim();
    names.removeEmptyStrings();
    EXPECT_EQ (names.size(), 11) << presets;
    EXPECT_TRUE (names.contains ("Default"));
    for (const auto& p : velvet::factoryPresets)
        EXPECT_TRUE (names.contains (p.name)) << p.name;
}

TEST (Lv2Bundle, FifteenParameterControlPortsWithTheirRangesDefaultsUnitsAndSwitches)
{
    World world;
    const auto* plugin = world.plugin (pluginUri);
    ASSERT_NE (plugin, nullptr);

    const auto is = [&] (const LilvPort* port, const char* uri) { return lilv_port_is_a (plugin, port, world.uri (uri)); };
    const auto has = [&] (const LilvPort* port, const char* property) { return lilv_port_has_property (plugin, port, world.uri (property)); };

    for (uint32_t i = 0; i < std::size (expectedParameters); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.symbol);
        const auto* port = lilv_plugin_get_port_by_index (plugin, 4 + i);
        ASSERT_NE (port, nullptr);
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, port)), expected.symbol);
        auto* name = lilv_port_get_name (plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), expected.name);
        lilv_node_free (name);
        EXPECT_TRUE (is (port, LV2_CORE__InputPort) && is (port, LV2_CORE__ControlPort));

        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range (plugin, port, &def, &min, &max);
        // Exactly the parameter's own numbers: 0 dB reads 0, not 0.0000019.
        EXPECT_EQ (lilv_node_as_float (def), expected.defaultValue);
        EXPECT_EQ (lilv_node_as_float (min), expected.minimum);
        EXPECT_EQ (lilv_node_as_float (max), expected.maximum);
        for (auto* node : { def, min, max })
            lilv_node_free (node);

        EXPECT_EQ (has (port, LV2_CORE__toggled), expected.toggle);
        EXPECT_EQ (has (port, LV2_PORT_PROPS__logarithmic), expected.logarithmic);
        auto* units = lilv_port_get_value (plugin, port, world.uri (LV2_UNITS__unit));
        EXPECT_EQ (units != nullptr ? std::string (lilv_node_as_uri (lilv_nodes_get_first (units))) : std::string(),
                   expected.unit != nullptr ? expected.unit : "");
        lilv_nodes_free (units);
    }

    // No message ports: no host has to speak patch properties, none has an
    // output sequence to read.
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (plugin, world.uri (LV2_CORE__OutputPort), world.uri (LV2_ATOM__AtomPort), nullptr), 0u);
    EXPECT_TRUE (lilv_world_ask (world.get(), lilv_plugin_get_uri (plugin), world.uri (LV2_CORE__extensionData), world.uri (LV2_STATE__interface)));
}

TEST (Lv2Presets, EachPresetRestoresItsSettingWithItsStateAndWithItsPortValuesAlone)
{
    World world;
    const auto* plugin = world.plugin (pluginUri);
    ASSERT_NE (plugin, nullptr);
    auto* presets = lilv_plugin_get_related (plugin, world.uri (LV2_PRESETS__Preset));
    ASSERT_EQ (lilv_nodes_size (presets), 11u);

    std::map<std::string, std::vector<std::pair<const char*, float>>> expected { { "Default", {} } };
    for (const auto& p : velvet::factoryPresets)
        for (const auto& v : velvet::parameterValues (p))
            expected[p.name].emplace_back (v.id, v.value);

    LILV_FOREACH (nodes, it, presets)
    {
        const auto* preset = lilv_nodes_get (presets, it);
        lilv_world_load_resource (world.get(), preset);
        auto* labelNode = lilv_world_get (world.get(), preset, world.uri (LILV_NS_RDFS "label"), nullptr);
        ASSERT_NE (labelNode, nullptr);
        const std::string label = lilv_node_as_string (labelNode);
        lilv_node_free (labelNode);
        SCOPED_TRACE (label);
        ASSERT_EQ (expected.count (label), 1u);

        // A host that moved the input gain before loading the preset: the
        // preset still gives its whole setting.
        Instance plugin (world, pluginUri, 48000.0, 256);
        auto* state = lilv_state_new_from_world (world.get(), plugin.urids().mapFeature(), preset);
        ASSERT_NE (state, nullptr);
        plugin.set ("in", 5.0f);
        runSilence (plugin);
        plugin.restoreLilvState (state);
        runSilence (plugin);
        expectSetting (plugin.saveState(), expected[label]);

        // A host that takes only the preset's port values.
        Instance portsOnly (world, pluginUri, 48000.0, 256);
        lilv_state_emit_port_values (state, [] (const char* symbol, void* host, const void* value, uint32_t size, uint32_t)
        {
            if (size == sizeof (float))
                static_cast<Instance*> (host)->set (symbol, *static_cast<const float*> (value));
        }, &portsOnly);
        runSilence (portsOnly);
        EXPECT_EQ (portsOnly.saveState(), plugin.saveState());
        lilv_state_free (state);
    }
    lilv_nodes_free (presets);
}

namespace
{
struct RenderCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    int blockSize;
    bool limited;
};

/** Renders `input` through the LV2 in blocks of `blockSize` with `settings`
    on the ports before the first block, latency removed as velvet-render
    removes it: the input is followed by as many zeros as the reported
    latency, and that many samples are dropped from the start. */
juce::AudioBuffer<float> renderLv2 (const juce::AudioBuffer<float>& input, const RenderCase& c, int& latency)
{
    World world;
    Instance plugin (world, pluginUri, 48000.0, c.blockSize);
    EXPECT_TRUE (plugin.isValid());
    if (! plugin.isValid())
        return {};

    for (const auto& [id, value] : c.settings)
        plugin.set (id, value);

    const int frames = input.getNumSamples();
    // Room for the latency and for the whole of the last block.
    const int room = frames + 64 + c.blockSize;
    juce::AudioBuffer<float> padded (2, room), output (2, room);
    padded.clear();
    output.clear();
    for (int ch = 0; ch < 2; ++ch)
        padded.copyFrom (ch, 0, input, ch, 0, frames);

    latency = -1;
    for (int start = 0; latency < 0 || start < frames + latency; start += c.blockSize)
    {
        if (latency > 64)
            return {};
        const float* in[] { padded.getReadPointer (0, start), padded.getReadPointer (1, start) };
        float* out[] { output.getWritePointer (0, start), output.getWritePointer (1, start) };
        plugin.run (in, out, c.blockSize);
        latency = juce::roundToInt (plugin.reportedLatency());
    }

    juce::AudioBuffer<float> aligned (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        aligned.copyFrom (ch, 0, output, ch, latency, frames);
    return aligned;
}

/** The VST3's render of `input` by velvet-render with these settings, as floats. */
juce::AudioBuffer<float> renderVst3 (const juce::File& input, const std::vector<std::pair<const char*, float>>& settings, int blockSize)
{
    const auto dir = input.getParentDirectory();
    std::vector<std::string> args { input.getFullPathName().toStdString(), "--float", "--block", std::to_string (blockSize),
                                    "-o", dir.getChildFile ("vst3.wav").getFullPathName().toStdString() };
    for (const auto& [id, value] : settings)
        args.insert (args.end(), { "--set", std::string (id) + "=" + juce::String (value).toStdString() });
    const auto run = runRenderer (args, dir);
    EXPECT_EQ (run.exitCode, 0) << run.err;
    return readAudio (dir.getChildFile ("vst3.wav"));
}

/** The largest difference between two renders, and the peak of the first. */
std::pair<float, float> worstDifferenceAndPeak (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int offsetInB = 0)
{
    float worst = 0.0f, peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i + offsetInB < b.getNumSamples() && i < a.getNumSamples(); ++i)
        {
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i + offsetInB)));
            peak = std::max (peak, std::abs (a.getSample (ch, i)));
        }
    return { worst, peak };
}

struct ScratchFolder
{
    ScratchFolder() { EXPECT_TRUE (dir.createDirectory()); }
    ~ScratchFolder() { dir.deleteRecursively(); }
    juce::File dir = juce::File::createTempFile ("lv2-test");
};

juce::File writeTestInput (const juce::File& dir, int frames)
{
    const auto input = dir.getChildFile ("input.wav");
    writeWav (input, 48000.0, 2, frames, [] (int ch, int i) { return testProgramme (ch, i, 48000.0, 0.5f); });
    return input;
}
} // namespace

TEST (Lv2Render, SoundsLikeTheVst3AtTheSameBlockSize)
{
    ScratchFolder scratch;
    const int frames = 48000 / 2;
    const auto input = writeTestInput (scratch.dir, frames);
    const auto source = readAudio (input);
    ASSERT_EQ (source.getNumSamples(), frames);

    const RenderCase cases[] {
        { "tone sections", { { "in", 3.0f }, { "weight", 0.35f }, { "heat", 0.3f }, { "air", 0.6f }, { "density_enabled", 0.0f }, { "out", -2.5f } }, 256, false },
        { "limiter", { { "in", 12.0f }, { "punch", 0.5f }, { "limiter_enabled", 1.0f }, { "limiter_threshold", -1.0f }, { "limiter_release", 40.0f } }, 64, true },
        { "odd block", { { "ignite", 0.8f }, { "air", 0.25f } }, 1000, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto vst3 = renderVst3 (input, c.settings, c.blockSize);
        int latency = 0;
        const auto lv2 = renderLv2 (source, c, latency);
        EXPECT_EQ (latency, 6);
        ASSERT_EQ (lv2.getNumSamples(), vst3.getNumSamples());

        const auto [worst, peak] = worstDifferenceAndPeak (lv2, vst3);
        EXPECT_LE (worst, 1.0e-6f);
        EXPECT_GT (peak, 0.05f); // the comparison is not between two silences
        if (c.limited)
            EXPECT_LE (peak, 1.0f);
    }
}

TEST (Lv2Render, Lv2applyRendersLikeTheVst3)
{
#if VELVET_SANITIZED
    GTEST_SKIP() << "lv2apply cannot load the sanitizer build's bundle";
#endif
    // Debian's lv2apply: no features at all, every control port at its
    // default or given with -c, one frame per run, no latency compensation.
    ScratchFolder scratch;
    const int frames = 48000 / 4;
    const auto input = writeTestInput (scratch.dir, frames);

    const std::vector<std::pair<const char*, float>> cases[] {
        {},
        { { "body_enabled", 0.0f }, { "sheen_enabled", 0.0f }, { "weight", 0.7f }, { "air", 0.7f }, { "heat", 0.4f } },
        { { "ignite", 0.45f }, { "punch", 0.8f }, { "attack_enabled", 1.0f }, { "tape_enabled", 0.0f } },
        { { "in", 9.0f }, { "limiter_enabled", 1.0f }, { "limiter_threshold", -4.5f }, { "limiter_release", 30.0f } },
        { { "out", -7.25f }, { "heat", 1.0f } },
    };

    for (const auto& settings : cases)
    {
        juce::StringArray command { "lv2apply", "-i", input.getFullPathName(), "-o", scratch.dir.getChildFile ("lv2.wav").getFullPathName() };
        juce::String description;
        for (const auto& [id, value] : settings)
        {
            command.addArray ({ "-c", id, juce::String (value) });
            description << id << "=" << value << " ";
        }
        command.add (pluginUri);
        SCOPED_TRACE (description.toStdString());

        const auto run = runTool (command);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto lv2 = readAudio (scratch.dir.getChildFile ("lv2.wav"));
        const auto vst3 = renderVst3 (input, settings, 1);
        ASSERT_EQ (lv2.getNumSamples(), frames);

        // lv2apply keeps the 6 samples of latency in its output.
        const auto [worst, peak] = worstDifferenceAndPeak (vst3, lv2, 6);
        EXPECT_LE (worst, 1.0e-6f);
        EXPECT_GT (peak, 0.05f);
    }
}

TEST (Lv2Render, APortChangeTakesEffectFromTheRunThatSeesIt)
{
    // Two instances fed the same audio; the second's output port moves to
    // -6 dB before block 8. Up to there both are the same to the bit, from
    // there on the second glides down.
    World world;
    Instance steady (world, pluginUri, 48000.0, 128), automated (world, pluginUri, 48000.0, 128);
    ASSERT_TRUE (steady.isValid() && automated.isValid());
    juce::AudioBuffer<float> input (2, 128), outA (2, 128), outB (2, 128);

    for (int block = 0; block < 12; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                input.setSample (ch, i, testProgramme (ch, block * 128 + i, 48000.0));
        if (block == 8)
            automated.set ("out", -6.0f);

        steady.run (input.getArrayOfReadPointers(), outA.getArrayOfWritePointers(), 128);
        automated.run (input.getArrayOfReadPointers(), outB.getArrayOfWritePointers(), 128);

        const auto [worst, peak] = worstDifferenceAndPeak (outA, outB);
        if (block < 8)
            EXPECT_EQ (worst, 0.0f) << "block " << block;
        else if (block > 8)
            EXPECT_GT (worst, 0.0f) << "block " << block;
    }
}

TEST (Lv2Render, TheEnabledPortBypassesWithoutDelay)
{
    // A host bypasses an LV2 through its `enabled` port: the input comes out
    // as it went in, not delayed by the reported latency, as the VST3's bypass.
    World world;
    Instance plugin (world, pluginUri, 48000.0, 128);
    ASSERT_TRUE (plugin.isValid());
    plugin.set ("in", 12.0f);
    plugin.setEnabled (false);

    juce::AudioBuffer<float> input (2, 128), output (2, 128);
    for (int block = 0; block < 4; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                input.setSample (ch, i, testProgramme (ch, block * 128 + i, 48000.0));
        plugin.run (input.getArrayOfReadPointers(), output.getArrayOfWritePointers(), 128);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (input.getReadPointer (ch), output.getReadPointer (ch), 128 * sizeof (float)), 0) << "block " << block;
    }
    EXPECT_EQ (plugin.reportedLatency(), 6.0f);
}

namespace
{
const std::vector<std::pair<const char*, float>> sessionSettings {
    { "in", -4.5f }, { "weight", 0.42f }, { "heat", 1.0f }, { "tape_enabled", 0.0f },
    { "limiter_enabled", 1.0f }, { "limiter_threshold", -6.25f }, { "limiter_release", 250.0f },
};

/** The state velvet-render saves from the VST3 after loading `stateFile` (if
    any) and applying `settings`. */
juce::MemoryBlock vst3State (const juce::File& dir, const juce::File& stateFile, const std::vector<std::pair<const char*, float>>& settings)
{
    std::vector<std::string> args { "--save-state", dir.getChildFile ("vst3.state").getFullPathName().toStdString() };
    if (stateFile != juce::File())
        args.insert (args.end(), { "--state", stateFile.getFullPathName().toStdString() });
    for (const auto& [id, value] : settings)
        args.insert (args.end(), { "--set", std::string (id) + "=" + juce::String (value).toStdString() });
    const auto run = runRenderer (args, dir);
    EXPECT_EQ (run.exitCode, 0) << run.err;
    juce::MemoryBlock blob;
    dir.getChildFile ("vst3.state").loadFileAsData (blob);
    return blob;
}
} // namespace

TEST (Lv2State, AStateSavedByEitherFormatRestoresInTheOtherByteForByte)
{
    ScratchFolder scratch;
    const auto& dir = scratch.dir;
    World world;

    // Settings made on the LV2's ports, saved as a host saves a session.
    juce::MemoryBlock fromLv2;
    {
        Instance plugin (world, pluginUri, 48000.0, 256);
        ASSERT_TRUE (plugin.isValid());
        for (const auto& [id, value] : sessionSettings)
            plugin.set (id, value);
        runSilence (plugin);
        fromLv2 = plugin.saveState();
    }
    ASSERT_GT (fromLv2.getSize(), 9u);
    EXPECT_EQ (std::memcmp (fromLv2.getData(), "VC2!", 4), 0);
    expectSetting (fromLv2, sessionSettings);

    // The VST3 given the same settings stores the same bytes, and the LV2's
    // blob restored into the VST3 is saved back unchanged.
    EXPECT_EQ (vst3State (dir, {}, sessionSettings), fromLv2);
    const auto lv2StateFile = dir.getChildFile ("lv2.state");
    ASSERT_TRUE (lv2StateFile.replaceWithData (fromLv2.getData(), fromLv2.getSize()));
    EXPECT_EQ (vst3State (dir, lv2StateFile, {}), fromLv2);

    // And the other way: a VST3 session, restored into a fresh LV2 instance,
    // holds through the runs that follow although its ports stay where they were.
    const auto fromVst3 = vst3State (dir, {}, { { "out", 7.0f }, { "air", 0.9f }, { "sheen_enabled", 0.0f }, { "limiter_threshold", -12.0f } });
    ASSERT_GT (fromVst3.getSize(), 9u);
    {
        Instance plugin (world, pluginUri, 48000.0, 256);
        ASSERT_TRUE (plugin.isValid());
        ASSERT_TRUE (plugin.restoreState (fromVst3));
        runSilence (plugin);
        EXPECT_EQ (plugin.saveState(), fromVst3);
    }
}

TEST (Lv2State, ASessionSavedByVersion1_0ReopensWithItsSetting)
{
    // tests/lv2/fixtures/session-1.0: a session state saved through lilv from
    // the 1.0 bundle, whose parameters were LV2 parameters, not ports: the
    // state blob and the two control ports it had (enabled, freeWheeling).
    World world;
    Instance plugin (world, pluginUri, 48000.0, 256);
    ASSERT_TRUE (plugin.isValid());
    const auto fixture = juce::File (VELVET_LV2_FIXTURES).getChildFile ("session-1.0/state.ttl");
    auto* state = lilv_state_new_from_file (world.get(), plugin.urids().mapFeature(), nullptr, fixture.getFullPathName().toRawUTF8());
    ASSERT_NE (state, nullptr);
    plugin.restoreLilvState (state);
    lilv_state_free (state);

    // Its ports still hold their defaults; runs must not take those back.
    for (int block = 0; block < 4; ++block)
        runSilence (plugin);
    expectSetting (plugin.saveState(), { { "in", -4.5f }, { "weight", 0.42f }, { "heat", 1.0f }, { "tape_enabled", 0.0f }, { "air", 0.33f },
                                         { "out", 1.5f }, { "limiter_enabled", 1.0f }, { "limiter_threshold", -6.25f }, { "limiter_release", 250.0f } });

    // A port the host moves afterwards still moves its parameter.
    plugin.set ("weight", 0.1f);
    runSilence (plugin);
    EXPECT_NEAR (storedValues (plugin.saveState())["weight"], 0.1, 1.0e-6);
}

TEST (Lv2State, PortValuesAloneRestoreTheSetting)
{
    // A host that stores only port values (no state interface) gets the same
    // setting back, to the byte of the state blob.
    World world;
    juce::MemoryBlock saved;
    LilvState* session = nullptr;
    {
        Instance plugin (world, pluginUri, 48000.0, 256);
        for (const auto& [id, value] : sessionSettings)
            plugin.set (id, value);
        runSilence (plugin);
        saved = plugin.saveState();
        session = plugin.saveLilvState();
    }
    ASSERT_NE (session, nullptr);

    Instance restored (world, pluginUri, 48000.0, 256);
    lilv_state_emit_port_values (session, [] (const char* symbol, void* host, const void* value, uint32_t size, uint32_t)
    {
        if (size == sizeof (float))
            static_cast<Instance*> (host)->set (symbol, *static_cast<const float*> (value));
    }, &restored);
    lilv_state_free (session);
    runSilence (restored);
    EXPECT_EQ (restored.saveState(), saved);
}
