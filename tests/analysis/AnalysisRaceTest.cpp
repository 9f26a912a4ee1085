// Built with ThreadSanitizer: the analysis writes the record on an audio thread
// while the editor side reads it, and no access may race. The driver below does
// what the processor's block driver does for the analysis (chunking, the
// editorVisible gate, the input-gain parameter, the play head), so that only the
// analysis and the reader need the sanitizer build, not the whole plug-in.
#include "AnalysisTestSupport.h"
#include "EditorPoller.h"
#include "dsp/HeldPeak.h"
#include "dsp/LevelAnalysis.h"

#include <gtest/gtest.h>

#include <thread>

#if ! defined (__SANITIZE_THREAD__)
 #error "this test only means something when built with -fsanitize=thread"
#endif

using namespace velvet;
using namespace velvet::testing;

namespace
{
class AnalysedBlockDriver
{
public:
    void prepare (double sampleRate, int maximumBlockSize)
    {
        maxBlockSize = maximumBlockSize;
        analysis.prepare (sampleRate);
    }

    void processBlock (juce::AudioBuffer<float>& buffer)
    {
        for (int offset = 0; offset < buffer.getNumSamples(); offset += maxBlockSize)
        {
            const int length = juce::jmin (buffer.getNumSamples() - offset, maxBlockSize);
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, length);

            if (analysis.record().editorVisible.load (std::memory_order_relaxed) != 0)
                analysis.analyseChunk (chunk, inputGainDb.load (std::memory_order_relaxed), &playHead);
        }
    }

    LevelAnalysis analysis;
    std::atomic<float> inputGainDb { 0.0f };
    FakePlayHead playHead;   // touched by the audio thread only

private:
    int maxBlockSize = 1;
};
} // namespace

TEST (AnalysisRace, EditorPollsWhileTheAudioThreadAnalyses)
{
    AnalysedBlockDriver driver;
    driver.prepare (44100.0, 256);
    juce::AudioBuffer<float> block (2, 700);
    const int lengths[] = { 256, 700, 1, 129, 64 };
    long clippingBlocks = 0;

    const auto report = runAudioAgainstEditor (driver.analysis.record(), std::chrono::milliseconds (1500), [&] (long index) {
        const int length = lengths[index % 5];
        clippingBlocks += fillRaceBlock (block, index, length) ? 1 : 0;

        driver.playHead.position = FakePlayHead::at (120.0, 0.01 * (double) index, index % 50 < 40);
        juce::AudioBuffer<float> hostBlock (block.getArrayOfWritePointers(), 2, length);
        driver.processBlock (hostBlock);
    });

    EXPECT_GT (report.audioBlocks, 100);
    EXPECT_GT (report.newCounters, 10);
    EXPECT_EQ (report.badValues, 0);
    EXPECT_FALSE (report.counterWentBack);
    const long pending = AnalysisReader::consumeClip (driver.analysis.record()) ? 1 : 0;
    EXPECT_GE (report.clipsConsumed + pending, 1);
    EXPECT_LE (report.clipsConsumed + pending, clippingBlocks);
}

TEST (GainReductionRace, TheTimerTakesTheDeepestValueWhileTheAudioThreadPublishes)
{
    // The audio thread publishes one value per chunk; a single spike among
    // shallow values must reach the timer, and the timer never sees a value
    // that was not published.
    std::atomic<float> held { 0.0f };
    std::atomic<bool> done { false };
    constexpr long chunks = 200000;
    constexpr long spikeAt = chunks / 2;
    constexpr float spike = 0.875f;

    std::thread audio ([&] {
        for (long i = 0; i < chunks; ++i)
            holdLargest (held, i == spikeAt ? spike : 0.25f * (float) (i % 3));
        done = true;
    });

    float shown = 0.0f;
    bool spikeSeen = false, outOfRange = false;
    const auto look = [&] {
        shown = takeHeld (held, shown);
        spikeSeen = spikeSeen || shown == spike;
        outOfRange = outOfRange || shown < 0.0f || shown > spike;
    };

    while (! done)
    {
        look();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    audio.join();
    look();

    EXPECT_TRUE (spikeSeen);
    EXPECT_FALSE (outOfRange);
}
