// The built LV2 bundle as Linux hosts meet it: found and described by the
// lilv tools, hosted through lilv, and compared with the VST3 as
// velvet-render hosts it: the same sound and the same state blob.
#include "LilvHost.h"
#include "../render/RenderTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>

using namespace velvet::lv2test;
using velvet::render::test::readAudio;
using velvet::render::test::runRenderer;
using velvet::render::test::testProgramme;
using velvet::render::test::writeWav;

namespace
{
const std::string pluginUri = VELVET_LV2_URI;

/** Points every lilv user in this process and its children at the build tree. */
struct Lv2PathInBuildTree : ::testing::Environment
{
    void SetUp() override { setenv ("LV2_PATH", VELVET_LV2_BUNDLE_PARENT, 1); }
};
const auto* const lv2Path = ::testing::AddGlobalTestEnvironment (new Lv2PathInBuildTree);

std::string runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return "could not start " + command[0].toStdString();
    auto output = process.readAllProcessOutput().toStdString();
    process.waitForProcessToFinish (30000);
    return output;
}

struct ExpectedParameter
{
    const char* id;
    const char* label;
    float minimum, maximum, defaultValue;
    bool toggle;
};

// Host order, as the VST3 lists them.
constexpr ExpectedParameter expectedParameters[] {
    { "in", "Input (dB)", -24.0f, 24.0f, 0.0f, false },
    { "weight", "Body", 0.0f, 1.0f, 0.0f, false },
    { "ignite", "Density", 0.0f, 1.0f, 0.0f, false },
    { "heat", "Tape", 0.0f, 1.0f, 0.0f, false },
    { "air", "Sheen", 0.0f, 1.0f, 0.0f, false },
    { "punch", "Attack", 0.0f, 1.0f, 0.0f, false },
    { "out", "Output (dB)", -24.0f, 24.0f, 0.0f, false },
    { "body_enabled", "Body Enabled", 0.0f, 1.0f, 1.0f, true },
    { "density_enabled", "Density Enabled", 0.0f, 1.0f, 1.0f, true },
    { "tape_enabled", "Tape Enabled", 0.0f, 1.0f, 1.0f, true },
    { "sheen_enabled", "Sheen Enabled", 0.0f, 1.0f, 1.0f, true },
    { "attack_enabled", "Attack Enabled", 0.0f, 1.0f, 1.0f, true },
    { "limiter_enabled", "Limiter Enabled", 0.0f, 1.0f, 0.0f, true },
    { "limiter_threshold", "Limiter Threshold", -30.0f, 0.0f, -2.0f, false },
    { "limiter_release", "Limiter Release", 1.0f, 1000.0f, 100.0f, false },
};

juce::File bundleFile (const char* name)
{
    return juce::File (VELVET_LV2_BUNDLE_PARENT).getChildFile (VELVET_PLUGIN_NAME ".lv2").getChildFile (name);
}
} // namespace

TEST (Lv2Bundle, TheLilvToolsFindThePluginItsPortsAndItsUi)
{
    auto listed = juce::StringArray::fromLines (runTool ({ "lv2ls" }));
    listed.removeEmptyStrings();
    EXPECT_EQ (listed.indexOf (pluginUri), 0) << listed.joinIntoString ("\n");
    EXPECT_EQ (listed.size(), 1);

    const auto info = juce::String (runTool ({ "lv2info", pluginUri }));
    EXPECT_TRUE (info.contains ("Name:              " VELVET_PLUGIN_NAME)) << info;
    EXPECT_TRUE (info.contains ("Has latency:       yes, reported by port 6\n")) << info;
    EXPECT_TRUE (info.contains ("UIs:\n\t\t" + pluginUri + ":UI\n")) << info;
    EXPECT_TRUE (info.contains ("Class:  http://lv2plug.in/ns/extensions/ui#X11UI")) << info;
    EXPECT_FALSE (info.containsIgnoreCase ("error")) << info;

    // Four audio ports, the two control sequences, latency, free-wheeling and enabled.
    for (const auto* symbol : { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "latency", "in", "out" })
        EXPECT_TRUE (info.contains (juce::String ("Symbol:      ") + symbol + "\n")) << symbol;
}

TEST (Lv2Bundle, FifteenParametersInHostOrderWithLabelsRangesDefaultsAndToggles)
{
    // The framework's LV2 wrapper offers parameters as LV2 parameters
    // (patch:writable properties) rather than control ports. Their order is
    // the order of the plug-in's writable list.
    const auto ttl = bundleFile ("dsp.ttl").loadFileAsString();
    const auto writable = ttl.fromFirstOccurrenceOf ("patch:writable", false, false).upToFirstOccurrenceOf (";", false, false);
    juce::StringArray order;
    order.addTokens (writable, " ,\t\n", "");
    order.removeEmptyStrings();
    ASSERT_EQ (order.size(), (int) std::size (expectedParameters)) << writable;

    World world;
    const auto* plugin = world.plugin (pluginUri);
    ASSERT_NE (plugin, nullptr);

    auto* lilvWorld = world.get();
    const auto number = [&] (const LilvNode* subject, const char* predicate)
    {
        auto* node = lilv_world_get (lilvWorld, subject, world.uri (predicate), nullptr);
        const auto value = node != nullptr ? lilv_node_as_float (node) : NAN;
        lilv_node_free (node);
        return value;
    };

    for (size_t i = 0; i < std::size (expectedParameters); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (order[(int) i], juce::String ("plug:") + expected.id);

        const auto* parameter = world.uri (pluginUri + ":" + expected.id);
        EXPECT_TRUE (lilv_world_ask (lilvWorld, lilv_plugin_get_uri (plugin), world.uri (LV2_PATCH__writable), parameter));
        EXPECT_TRUE (lilv_world_ask (lilvWorld, parameter, world.uri (LILV_NS_RDF "type"), world.uri (LV2_CORE_PREFIX "Parameter")));

        auto* label = lilv_world_get (lilvWorld, parameter, world.uri (LILV_NS_RDFS "label"), nullptr);
        EXPECT_STREQ (label != nullptr ? lilv_node_as_string (label) : "", expected.label);
        lilv_node_free (label);

        EXPECT_FLOAT_EQ (number (parameter, LV2_CORE__minimum), expected.minimum);
        EXPECT_FLOAT_EQ (number (parameter, LV2_CORE__maximum), expected.maximum);
        // The gains' default is 0 dB less the framework's float rounding of its 0.001 grid.
        EXPECT_NEAR (number (parameter, LV2_CORE__default), expected.defaultValue, 1.0e-5f);
        EXPECT_EQ (lilv_world_ask (lilvWorld, parameter, world.uri (LV2_CORE__portProperty), world.uri (LV2_CORE__toggled)), expected.toggle);
    }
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
    sent before the first block, latency removed as velvet-render removes it:
    the input is followed by as many zeros as the reported latency, and that
    many samples are dropped from the start. */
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
} // namespace

TEST (Lv2Render, SoundsLikeTheVst3AtTheSameBlockSize)
{
    const auto dir = juce::File::createTempFile ("lv2-render");
    ASSERT_TRUE (dir.createDirectory());
    const auto input = dir.getChildFile ("input.wav");
    const int frames = 48000 / 2;
    writeWav (input, 48000.0, 2, frames, [] (int ch, int i) { return testProgramme (ch, i, 48000.0, 0.5f); });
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
        std::vector<std::string> args { input.getFullPathName().toStdString(), "--float", "--block", std::to_string (c.blockSize),
                                        "-o", dir.getChildFile ("vst3.wav").getFullPathName().toStdString() };
        for (const auto& [id, value] : c.settings)
            args.insert (args.end(), { "--set", std::string (id) + "=" + juce::String (value).toStdString() });
        const auto run = runRenderer (args, dir);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto vst3 = readAudio (dir.getChildFile ("vst3.wav"));

        int latency = 0;
        const auto lv2 = renderLv2 (source, c, latency);
        EXPECT_EQ (latency, 6);
        ASSERT_EQ (lv2.getNumSamples(), vst3.getNumSamples());

        float worst = 0.0f, peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
            {
                worst = std::max (worst, std::abs (lv2.getSample (ch, i) - vst3.getSample (ch, i)));
                peak = std::max (peak, std::abs (lv2.getSample (ch, i)));
            }
        EXPECT_LE (worst, 1.0e-6f);
        EXPECT_GT (peak, 0.05f); // the comparison is not between two silences
        if (c.limited)
            EXPECT_LE (peak, 1.0f);
    }

    dir.deleteRecursively();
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
/** The settings as the blob holds them: id -> value text. */
std::map<juce::String, double> storedValues (const juce::MemoryBlock& blob)
{
    std::map<juce::String, double> values;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
    return values;
}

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
    const auto dir = juce::File::createTempFile ("lv2-state");
    ASSERT_TRUE (dir.createDirectory());
    World world;

    // Settings made through the LV2, saved as a host saves a session.
    juce::MemoryBlock fromLv2;
    {
        Instance plugin (world, pluginUri, 48000.0, 256);
        ASSERT_TRUE (plugin.isValid());
        for (const auto& [id, value] : sessionSettings)
            plugin.set (id, value);
        juce::AudioBuffer<float> silence (2, 256);
        silence.clear();
        plugin.run (silence.getArrayOfReadPointers(), silence.getArrayOfWritePointers(), 256);
        fromLv2 = plugin.saveState();
    }
    ASSERT_GT (fromLv2.getSize(), 9u);
    EXPECT_EQ (std::memcmp (fromLv2.getData(), "VC2!", 4), 0);
    const auto values = storedValues (fromLv2);
    EXPECT_EQ (values.size(), std::size (expectedParameters));
    for (const auto& [id, value] : sessionSettings)
        EXPECT_NEAR (values.at (id), value, 1.0e-6) << id;

    // The VST3 given the same settings stores the same bytes, and the LV2's
    // blob restored into the VST3 is saved back unchanged.
    EXPECT_EQ (vst3State (dir, {}, sessionSettings), fromLv2);
    const auto lv2StateFile = dir.getChildFile ("lv2.state");
    ASSERT_TRUE (lv2StateFile.replaceWithData (fromLv2.getData(), fromLv2.getSize()));
    EXPECT_EQ (vst3State (dir, lv2StateFile, {}), fromLv2);

    // And the other way: a VST3 session, restored into a fresh LV2 instance.
    const auto fromVst3 = vst3State (dir, {}, { { "out", 7.0f }, { "air", 0.9f }, { "sheen_enabled", 0.0f }, { "limiter_threshold", -12.0f } });
    ASSERT_GT (fromVst3.getSize(), 9u);
    {
        Instance plugin (world, pluginUri, 48000.0, 256);
        ASSERT_TRUE (plugin.isValid());
        ASSERT_TRUE (plugin.restoreState (fromVst3));
        EXPECT_EQ (plugin.saveState(), fromVst3);
    }

    dir.deleteRecursively();
}
