// Compare plays the original at the master's loudness: on quiet, loud and
// dynamic programmes, the original as heard while comparing measures within
// 0.1 LU of the master as heard, by the renderer's meter.
#include "DeskTestSupport.h"
#include "plugin/desk/LoudnessMatch.h"

#include "measure/LoudnessMeter.h"

#include <chrono>
#include <cmath>
#include <thread>

using namespace velvet::desk;
using namespace velvet::desk::test;

namespace
{
// Measures from frame `from` to the end. Callers play frames + latency and pass the latency here,
// so the silence or settling before the programme's first sample does not count and a whole
// programme's length is measured. `from` must be smaller than the buffer's length.
double integratedOf (const juce::AudioBuffer<float>& played, int from, double rate)
{
    juce::AudioBuffer<float> heard (played.getNumChannels(), played.getNumSamples() - from);
    for (int ch = 0; ch < heard.getNumChannels(); ++ch)
        heard.copyFrom (ch, 0, played, ch, from, heard.getNumSamples());
    return velvet::render::measureAudio (heard, rate, nullptr, { false, false, false }).loudnessLufs;
}

// Polls until the match reports a result, at most 6000 times 5 ms, about 30 s. Running out of
// tries is silent here, so the tests assert gainDb() before they first use it.
void waitFor (LoudnessMatch& match)
{
    for (int i = 0; i < 6000 && ! match.poll(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
}
} // namespace

class DeskCompare : public ScratchTest {};

TEST_F (DeskCompare, TheOriginalIsHeardAtTheMastersLoudness)
{
    const double rate = 48000.0;
    const int frames = (int) rate * 12;

    struct Case
    {
        const char* name;
        std::function<float (int, int)> sample;
        Settings settings;
    };

    // In the dynamic case the level switches every 3 s: at 48000 Hz, frames 0 to 143999 divide to
    // 0 and play at 0.02, the next 144000 divide to 1 and play at 0.8. Twelve seconds hold two
    // quiet and two loud stretches.
    const Case cases[] {
        { "quiet", [&] (int ch, int i) { return programme (ch, i, rate, 0.03f); },
          { { "in", 18.0f }, { "weight", 0.4f }, { "limiter_enabled", 1.0f }, { "limiter_threshold", -3.0f } } },
        { "loud", [&] (int ch, int i) { return programme (ch, i, rate, 0.9f); },
          { { "ignite", 0.6f }, { "heat", 0.5f }, { "limiter_enabled", 1.0f }, { "limiter_threshold", -14.0f } } },
        { "dynamic", [&] (int ch, int i) { return programme (ch, i, rate, (i / (int) (rate * 3.0)) % 2 == 0 ? 0.02f : 0.8f); },
          { { "in", 6.0f }, { "punch", 0.5f }, { "air", 0.4f }, { "limiter_enabled", 1.0f }, { "limiter_threshold", -8.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = file (juce::String (c.name) + ".wav");
        writeWav (input, rate, 2, frames, c.sample);
        const std::atomic<bool> never { false };
        auto track = loadTrack (input, never);

        auto processor = makeProcessor (c.settings);
        LoudnessMatch match ([] { return std::unique_ptr<juce::AudioProcessor> (new VelvetPress()); });
        // The track has to be measured before it is moved into the player below, as `track` is
        // empty from then on.
        match.start (*track, stateOf (*processor));
        waitFor (match);
        ASSERT_TRUE (match.gainDb().has_value());

        DeskPlayer player (*processor);
        player.setDeviceFormat (rate, 512, 2, 2);
        // Keeps the address across the move on the next line. The last check reads originalLufs
        // through it, so the player must still hold the track by then.
        const auto* loaded = track.get();
        player.swapTrack (std::move (track));
        player.setCompareGainDb ((float) *match.gainDb());
        const int latency = processor->getLatencySamples();

        player.setPlaying (true);
        const auto master = integratedOf (playThrough (player, frames + latency, 512), latency, rate);

        // The first pass played to the end of the track, so this one has to seek back and start
        // playback again. Both passes use the same length and skip the same latency, which makes
        // the two readings cover the same music.
        player.setComparing (true);
        player.seek (0);
        player.setPlaying (true);
        const auto original = integratedOf (playThrough (player, frames + latency, 512), latency, rate);

        EXPECT_NEAR (original, master, 0.1) << "gain " << *match.gainDb() << " dB";
        EXPECT_NEAR (*match.masterLufs(), master, 0.1);
        // The match moved the original by a real amount, so the test means something.
        EXPECT_GT (std::abs (master - loaded->originalLufs), 1.0);
    }
}

TEST_F (DeskCompare, ANewSettingIsMeasuredAgainAndAnOldMeasurementIsDropped)
{
    const double rate = 44100.0;
    const auto input = file ("song.wav");
    writeWav (input, rate, 2, (int) rate * 6, [&] (int ch, int i) { return programme (ch, i, rate, 0.2f); });
    const std::atomic<bool> never { false };
    auto track = loadTrack (input, never);

    auto soft = makeProcessor ({ { "out", -6.0f } });
    auto loud = makeProcessor ({ { "in", 10.0f }, { "limiter_enabled", 1.0f }, { "limiter_threshold", -6.0f } });
    LoudnessMatch match ([] { return std::unique_ptr<juce::AudioProcessor> (new VelvetPress()); });

    // The two settings pull in opposite directions: `soft` would give about -6 dB, `loud` more
    // than 3 dB. If the first measurement survived the second start, the check on 3.0 below would
    // fail.
    match.start (*track, stateOf (*soft));
    match.start (*track, stateOf (*loud));   // before the first has finished
    waitFor (match);
    ASSERT_TRUE (match.gainDb().has_value());
    EXPECT_GT (*match.gainDb(), 3.0);

    match.start (*track, stateOf (*soft));
    waitFor (match);
    EXPECT_NEAR (*match.gainDb(), -6.0, 0.05);   // the output gain alone: exactly its dB
}
