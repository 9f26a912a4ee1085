// The desk's audio path driven as a sound card would drive it, without one:
// what it plays equals the renderer's master, the position it shows is what
// is heard, and the audio thread allocates nothing.
#include "DeskTestSupport.h"
#include "support/AllocationCounter.h"

#include <cmath>

using namespace velvet::desk;
using namespace velvet::desk::test;

namespace
{
const Settings mastering { { "weight", 0.35f }, { "heat", 0.3f }, { "air", 0.25f }, { "punch", 0.3f },
                           { "in", 4.0f }, { "limiter_enabled", 1.0f }, { "limiter_threshold", -6.0f } };

std::unique_ptr<LoadedTrack> load (const juce::File& file)
{
    const std::atomic<bool> never { false };
    return loadTrack (file, never);
}
} // namespace

class DeskPlayback : public ScratchTest {};

TEST_F (DeskPlayback, PlaysTheRenderersMasterSampleForSampleAfterTheLatency)
{
    struct Case { int channels; double rate; int deviceBlock; };
    for (auto c : { Case { 2, 48000.0, 512 }, Case { 2, 48000.0, 480 }, Case { 2, 44100.0, 64 }, Case { 1, 48000.0, 256 } })
    {
        SCOPED_TRACE (juce::String (c.channels) + " ch, " + juce::String (c.rate) + " Hz, blocks of " + juce::String (c.deviceBlock));
        const int frames = (int) (c.rate * 3.0);
        const auto input = file ("in.wav"), output = file ("out.wav"), state = file ("state.bin");
        writeWav (input, c.rate, c.channels, frames, [&] (int ch, int i) { return programme (ch, i, c.rate, 0.5f); });

        auto processor = makeProcessor (mastering);
        ASSERT_TRUE (state.replaceWithData (stateOf (*processor).getData(), stateOf (*processor).getSize()));
        ASSERT_EQ (runRenderer ({ input.getFullPathName(), "--state", state.getFullPathName(), "--float", "-o", output.getFullPathName() }), 0);
        const auto rendered = readAudio (output);
        ASSERT_EQ (rendered.getNumSamples(), frames);

        DeskPlayer player (*processor);
        player.setDeviceFormat (c.rate, c.deviceBlock, 2, 2);
        player.swapTrack (load (input));
        const int latency = processor->getLatencySamples();
        EXPECT_GT (latency, 0);
        player.setPlaying (true);

        const auto played = playThrough (player, frames + latency, c.deviceBlock);

        for (int ch = 0; ch < 2; ++ch)
        {
            const int source = juce::jmin (ch, c.channels - 1);
            float largest = 0.0f;
            for (int i = 0; i < frames; ++i)
                largest = juce::jmax (largest, std::abs (played.getSample (ch, i + latency) - rendered.getSample (source, i)));
            EXPECT_EQ (largest, 0.0f) << "speaker " << ch;
        }

        // Played out to the end without a loop: stopped and back at the start.
        EXPECT_FALSE (player.isPlaying());
        EXPECT_EQ (player.heardPosition(), 0);
    }
}

TEST_F (DeskPlayback, ShowsThePositionThatIsHeard)
{
    const double rate = 48000.0;
    const auto input = file ("in.wav");
    writeWav (input, rate, 2, 48000, [&] (int ch, int i) { return programme (ch, i, rate, 0.3f); });
    auto processor = makeProcessor();
    DeskPlayer player (*processor);
    player.setDeviceFormat (rate, 256, 2, 2);
    player.swapTrack (load (input));
    const int latency = processor->getLatencySamples();

    player.setPlaying (true);
    playThrough (player, 10240, 256);
    EXPECT_EQ (player.heardPosition(), 10240 - latency);

    // A seek shows its target at once and counts on from there.
    player.seek (30000);
    EXPECT_EQ (player.heardPosition(), 30000);
    playThrough (player, 2560, 256);
    EXPECT_EQ (player.heardPosition(), 30000 + 2560 - latency);

    // The device's own output latency is heard later still.
    player.setOutputLatency (128);
    EXPECT_EQ (player.heardPosition(), 30000 + 2560 - latency - 128);

    // The device reopened at another rate: the track stays where it was
    // mastered up to, and keeps playing.
    player.setOutputLatency (0);
    player.setDeviceFormat (44100.0, 512, 2, 2);
    EXPECT_EQ (player.heardPosition(), 30000 + 2560);
    EXPECT_TRUE (player.isPlaying());
}

TEST_F (DeskPlayback, LoopsRoundWithoutAGapOrStopsAfterTheTail)
{
    const double rate = 48000.0;
    const int frames = 4800;
    const auto input = file ("in.wav");
    writeWav (input, rate, 2, frames, [&] (int, int i) { return i == 0 || i == frames - 1 ? 0.5f : 0.0f; });
    auto processor = makeProcessor();   // every section at 0: a pure delay
    DeskPlayer player (*processor);
    player.setDeviceFormat (rate, 512, 2, 2);
    player.swapTrack (load (input));
    const int latency = processor->getLatencySamples();

    player.setLooping (true);
    player.setPlaying (true);
    const auto looped = playThrough (player, 3 * frames, 512);
    EXPECT_TRUE (player.isPlaying());

    // The clicks at the start and end of each pass come out `latency` later;
    // find the loudest sample of each pass.
    for (int pass = 0; pass < 2; ++pass)
    {
        int loudest = 0;
        for (int i = 1; i < frames; ++i)
            if (std::abs (looped.getSample (0, pass * frames + i)) > std::abs (looped.getSample (0, pass * frames + loudest)))
                loudest = i;
        EXPECT_NEAR (loudest, latency, 4) << "pass " << pass;
    }

    player.setLooping (false);
    playThrough (player, 2 * frames, 512);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.heardPosition(), 0);
}

TEST_F (DeskPlayback, ConvertsAnotherRateForTheDeviceKeepingPitchAndPlace)
{
    const double fileRate = 44100.0, deviceRate = 48000.0;
    const auto input = file ("in.wav");
    writeWav (input, fileRate, 2, 44100, [&] (int, int i) { return 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / fileRate); });
    auto processor = makeProcessor();
    DeskPlayer player (*processor);
    player.setDeviceFormat (deviceRate, 480, 2, 2);
    player.swapTrack (load (input));
    EXPECT_TRUE (player.isConverting());
    EXPECT_EQ (player.processingRate(), fileRate);   // mastered at the file's rate
    player.setPlaying (true);

    const auto played = playThrough (player, 24000, 480);

    // 1 kHz still: count rising zero crossings over the settled half second.
    int crossings = 0;
    for (int i = 4801; i < 24000; ++i)
        crossings += played.getSample (0, i - 1) < 0.0f && played.getSample (0, i) >= 0.0f ? 1 : 0;
    EXPECT_NEAR (crossings, 400, 1);
    EXPECT_NEAR (played.getMagnitude (0, 4800, 19200), 0.25f, 0.01f);

    // Half a second at the device's rate is half a second of the file.
    EXPECT_NEAR ((double) player.heardPosition(), 22050.0, 40.0);
}

TEST_F (DeskPlayback, LiveInputPassesThroughTheProcessorUnlessMuted)
{
    auto processor = makeProcessor();
    DeskPlayer player (*processor);
    player.setDeviceFormat (48000.0, 256, 2, 2);
    juce::AudioBuffer<float> in (2, 256), out (2, 256);

    for (bool muted : { true, false })
    {
        player.setInputMuted (muted);
        float loudest = 0.0f;

        for (int block = 0; block < 8; ++block)
        {
            for (int i = 0; i < 256; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    in.setSample (ch, i, 0.5f * (float) std::sin (0.05 * (block * 256 + i)));

            player.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, 256, {});
            loudest = juce::jmax (loudest, out.getMagnitude (0, 256));
        }

        if (muted)
            EXPECT_EQ (loudest, 0.0f);
        else
            EXPECT_NEAR (loudest, 0.5f, 0.01f);
    }
}

TEST_F (DeskPlayback, TheAudioThreadAllocatesNothing)
{
    struct Case { double fileRate, deviceRate; bool comparing; };
    for (auto c : { Case { 48000.0, 48000.0, false }, Case { 44100.0, 48000.0, true }, Case { 96000.0, 44100.0, false } })
    {
        const auto input = file ("in.wav");
        writeWav (input, c.fileRate, 2, (int) c.fileRate, [&] (int ch, int i) { return programme (ch, i, c.fileRate, 0.4f); });
        auto processor = makeProcessor (mastering);
        DeskPlayer player (*processor);
        player.setDeviceFormat (c.deviceRate, 512, 2, 2);
        player.swapTrack (load (input));
        player.setComparing (c.comparing);
        player.setLooping (true);
        player.setPlaying (true);
        playThrough (player, 2048, 512);   // the first calls may touch memory for the first time

        juce::AudioBuffer<float> in (2, 512), out (2, 512);
        in.clear();
        velvet::testing::ScopedAllocationCounter counter;

        for (int block = 0; block < 200; ++block)
        {
            if (block == 100)
                player.seek (1000);
            player.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, 512, {});
        }

        EXPECT_EQ (counter.count(), 0u) << c.fileRate << " Hz file on a " << c.deviceRate << " Hz device";
    }
}
