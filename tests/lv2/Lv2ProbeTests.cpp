// The bundle hosted the way careless or minimal hosts host it: no features,
// ports left unconnected, runs of no frames or of more frames than promised,
// activation without a run, values outside the ranges. None of it may take
// the host down (this program also runs in the sanitizer build).
#include "LilvHost.h"
#include "Lv2TestSupport.h"

#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/time/time.h>

#include <cmath>
#include <vector>

using namespace velvet::lv2test;

namespace
{
constexpr uint32_t firstParameterPort = 4, latencyPort = 19, enabledPort = 20, transportPort = 21, numPorts = 22;

/** A bare lilv instance, nothing connected: the probes connect what they need. */
struct Probe
{
    explicit Probe (const LV2_Feature* const* features)
    {
        plugin = world.plugin (pluginUri);
        if (plugin == nullptr)
            return;
        EXPECT_EQ (lilv_plugin_get_num_ports (plugin), numPorts);
        instance = lilv_plugin_instantiate (plugin, 48000.0, features);
    }
    ~Probe()
    {
        if (instance != nullptr)
            lilv_instance_free (instance);
    }

    void connectAudio (float* left, float* right, float* outLeft, float* outRight)
    {
        lilv_instance_connect_port (instance, 0, left);
        lilv_instance_connect_port (instance, 1, right);
        lilv_instance_connect_port (instance, 2, outLeft);
        lilv_instance_connect_port (instance, 3, outRight);
    }

    World world;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
};

bool allFinite (const std::vector<float>& samples)
{
    for (auto s : samples)
        if (! std::isfinite (s))
            return false;
    return true;
}

void fillTestSignal (std::vector<float>& buffer, float frequency)
{
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = 0.5f * std::sin (6.2831853f * frequency * (float) i / 48000.0f);
}

/** The features of a host that offers a map and a block bound. */
struct HostFeatures
{
    explicit HostFeatures (int32_t bound) : maxBlock (bound)
    {
        const auto intType = urids.map (LV2_ATOM__Int);
        options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        mapFeature = { LV2_URID__map, urids.mapFeature() };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        list = { &mapFeature, &optionsFeature, nullptr };
    }
    UridMap urids;
    int32_t maxBlock;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature, optionsFeature;
    std::vector<const LV2_Feature*> list;
};
} // namespace

TEST (Lv2Probe, AHostWithNoFeaturesAndOnlyAudioConnectedGetsAudio)
{
    // lv2apply's way, and PipeWire's filter-chain leaves the optional ports
    // unconnected: nothing but the four audio ports.
    const LV2_Feature* none[] { nullptr };
    Probe probe (none);
    ASSERT_NE (probe.instance, nullptr);
    std::vector<float> left (20000), right (20000), outLeft (20000), outRight (20000);
    fillTestSignal (left, 440.0f);
    fillTestSignal (right, 660.0f);
    probe.connectAudio (left.data(), right.data(), outLeft.data(), outRight.data());

    lilv_instance_activate (probe.instance);
    lilv_instance_run (probe.instance, 0);
    lilv_instance_run (probe.instance, 1);
    lilv_instance_run (probe.instance, 20000); // no bound was given: any length goes
    lilv_instance_deactivate (probe.instance);

    EXPECT_TRUE (allFinite (outLeft) && allFinite (outRight));
    EXPECT_GT (*std::max_element (outLeft.begin(), outLeft.end()), 0.1f);
}

TEST (Lv2Probe, UnconnectedAudioPortsAreNeitherReadNorWritten)
{
    HostFeatures host (256);
    Probe probe (host.list.data());
    ASSERT_NE (probe.instance, nullptr);
    std::vector<float> left (256, 0.25f), outRight (256, 7.0f);
    probe.connectAudio (left.data(), nullptr, nullptr, outRight.data());
    lilv_instance_activate (probe.instance);
    lilv_instance_run (probe.instance, 256);
    lilv_instance_deactivate (probe.instance);
    EXPECT_TRUE (allFinite (outRight));
}

TEST (Lv2Probe, ActivateAndDeactivateWithoutARunThenRunAgain)
{
    // Audacity's scan: activate, deactivate, read the outputs, no run. The
    // bundle has no output sequence to read (the description test checks),
    // and its instance survives any order of these calls.
    HostFeatures host (512);
    Probe probe (host.list.data());
    ASSERT_NE (probe.instance, nullptr);
    float latency = -1.0f;
    lilv_instance_connect_port (probe.instance, latencyPort, &latency);
    lilv_instance_activate (probe.instance);
    lilv_instance_deactivate (probe.instance);
    lilv_instance_deactivate (probe.instance);
    lilv_instance_activate (probe.instance);
    lilv_instance_activate (probe.instance);

    std::vector<float> in (512, 0.1f), out (512);
    probe.connectAudio (in.data(), in.data(), out.data(), out.data()); // in place, both channels on one buffer
    lilv_instance_run (probe.instance, 0);
    EXPECT_EQ (latency, 6.0f);
    lilv_instance_run (probe.instance, 512);
    lilv_instance_deactivate (probe.instance);
    EXPECT_TRUE (allFinite (out));
}

TEST (Lv2Probe, ARunLongerThanTheBoundSoundsLikeRunsWithinIt)
{
    // A host that promised blocks of at most 256 and then runs 5000 frames
    // at once gets the same audio as one that keeps its word.
    constexpr int frames = 5000, bound = 256;
    std::vector<float> left (frames), right (frames);
    fillTestSignal (left, 220.0f);
    fillTestSignal (right, 330.0f);

    std::vector<float> outputs[2][2];
    for (int longRuns = 0; longRuns < 2; ++longRuns)
    {
        HostFeatures host (bound);
        Probe probe (host.list.data());
        ASSERT_NE (probe.instance, nullptr);
        float heat = 0.8f;
        lilv_instance_connect_port (probe.instance, firstParameterPort + 3, &heat);
        auto& out = outputs[longRuns];
        out[0].assign (frames, 0.0f);
        out[1].assign (frames, 0.0f);
        lilv_instance_activate (probe.instance);
        for (int start = 0; start < frames; start += longRuns ? frames : bound)
        {
            const int length = longRuns ? frames : std::min (bound, frames - start);
            probe.connectAudio (left.data() + start, right.data() + start, out[0].data() + start, out[1].data() + start);
            lilv_instance_run (probe.instance, (uint32_t) length);
        }
        lilv_instance_deactivate (probe.instance);
    }
    EXPECT_EQ (outputs[0][0], outputs[1][0]);
    EXPECT_EQ (outputs[0][1], outputs[1][1]);
}

TEST (Lv2Probe, ValuesOutsideTheRangesAndNonNumbersOnThePorts)
{
    HostFeatures host (128);
    Probe probe (host.list.data());
    ASSERT_NE (probe.instance, nullptr);
    std::vector<float> ports (numPorts, 0.0f);
    for (uint32_t p = firstParameterPort; p <= enabledPort; ++p)
        lilv_instance_connect_port (probe.instance, p, &ports[p]);
    std::vector<float> in (128), out (128);
    fillTestSignal (in, 1000.0f);
    probe.connectAudio (in.data(), in.data(), out.data(), out.data());
    lilv_instance_activate (probe.instance);

    const float strange[] { NAN, INFINITY, -INFINITY, 1.0e30f, -1.0e30f, 0.5f };
    for (auto value : strange)
    {
        std::fill (ports.begin() + firstParameterPort, ports.begin() + latencyPort, value);
        ports[enabledPort] = 1.0f;
        lilv_instance_run (probe.instance, 128);
        EXPECT_TRUE (allFinite (out)) << value;
    }
    lilv_instance_deactivate (probe.instance);
}

TEST (Lv2Probe, TheTransportPortTakesPositionsAndAnythingElse)
{
    HostFeatures host (256);
    Probe probe (host.list.data());
    ASSERT_NE (probe.instance, nullptr);
    std::vector<uint64_t> sequence (512);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, host.urids.mapFeature());
    lilv_instance_connect_port (probe.instance, transportPort, sequence.data());
    std::vector<float> in (256, 0.0f), out (256);
    probe.connectAudio (in.data(), in.data(), out.data(), out.data());
    lilv_instance_activate (probe.instance);

    const auto writeSequence = [&] (bool withPosition, bool withOther)
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (sequence.data()), sequence.size() * 8);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_sequence_head (&forge, &frame, 0);
        if (withPosition)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, host.urids.map (LV2_TIME__Position));
            lv2_atom_forge_key (&forge, host.urids.map (LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float (&forge, 128.0f);
            lv2_atom_forge_key (&forge, host.urids.map (LV2_TIME__speed));
            lv2_atom_forge_float (&forge, 1.0f);
            lv2_atom_forge_key (&forge, host.urids.map (LV2_TIME__bar));
            lv2_atom_forge_long (&forge, 3);
            lv2_atom_forge_key (&forge, host.urids.map (LV2_TIME__barBeat));
            lv2_atom_forge_float (&forge, 1.5f);
            lv2_atom_forge_key (&forge, host.urids.map (LV2_TIME__beatsPerBar));
            lv2_atom_forge_float (&forge, 4.0f);
            lv2_atom_forge_pop (&forge, &object);
        }
        if (withOther)
        {
            lv2_atom_forge_frame_time (&forge, 10);
            lv2_atom_forge_int (&forge, 42);
        }
        lv2_atom_forge_pop (&forge, &frame);
    };

    for (const auto [position, other] : { std::pair { false, false }, std::pair { true, false }, std::pair { true, true }, std::pair { false, true } })
    {
        writeSequence (position, other);
        lilv_instance_run (probe.instance, 256);
        EXPECT_TRUE (allFinite (out));
    }
    lilv_instance_deactivate (probe.instance);
}
