// The level analysis on its own: decimation, level, bands, clip flag, host
// position and the update counter, chunk by chunk.
#include "AnalysisTestSupport.h"
#include "dsp/LevelAnalysis.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <limits>
#include <vector>

using namespace velvet;
using namespace velvet::testing;

namespace
{
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// Gives each test its own analysis at 44.1 kHz, where the step is 4: samples 0, 4, 8 and so on of
// the stream become history entries, across chunk borders. The sample counts in the tests below
// rest on that step.
class LevelAnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override { analysis.prepare (44100.0); }

    void analyse (const juce::AudioBuffer<float>& chunk, float inputGainDb = 0.0f, juce::AudioPlayHead* playHead = nullptr)
    {
        analysis.analyseChunk (chunk, inputGainDb, playHead);
    }

    AnalysisRecord& record() { return analysis.record(); }
    // The count is stored signed but read as unsigned, so it goes on rising past 2^31.
    std::uint32_t entriesWritten() { return (std::uint32_t) record().historyWriteCount.load(); }
    // Takes the running number of an entry, not a slot. Only the last historySize entries can be
    // read this way, as older ones have been overwritten.
    float entry (std::uint32_t k) { return record().historyRing[k % AnalysisRecord::historySize].load(); }
    std::int32_t counter() { return record().updateCounter.load(); }

    struct Bands { float high, low, mid; };
    Bands bands() { return { record().highBand.load(), record().lowBand.load(), record().midBand.load() }; }

    LevelAnalysis analysis;
};

// With the default tolerance of 0 the bands must match exactly, and a NaN on either side fails
// too.
void expectSameBands (const AnalysisRecord& a, const AnalysisRecord& b, const char* what, float tolerance = 0.0f)
{
    EXPECT_NEAR (a.highBand.load(), b.highBand.load(), tolerance) << what;
    EXPECT_NEAR (a.lowBand.load(), b.lowBand.load(), tolerance) << what;
    EXPECT_NEAR (a.midBand.load(), b.midBand.load(), tolerance) << what;
}
} // namespace

// Reads the record without calling prepare, so these are the values a reader meets before any
// audio has run. The beat phase needs -1 for "unknown" because 0 is a real phase, the start of a
// beat.
TEST (LevelAnalysisRecord, StartsSilentWithTheBeatPhaseUnknown)
{
    LevelAnalysis analysis;
    const auto& r = analysis.record();
    EXPECT_EQ (r.editorVisible.load(), 0);
    EXPECT_EQ (r.level.load(), 0.0f);
    EXPECT_EQ (r.highBand.load(), 0.0f);
    EXPECT_EQ (r.hostBpm.load(), 0.0f);
    EXPECT_EQ (r.hostBeatPhase.load(), -1.0f);
    EXPECT_EQ (r.lowBand.load(), 0.0f);
    EXPECT_EQ (r.midBand.load(), 0.0f);
    EXPECT_EQ (r.clipFlag.load(), 0);
    EXPECT_EQ (r.updateCounter.load(), 0);
    EXPECT_EQ (r.historyWriteCount.load(), 0);
    for (const auto& slot : r.historyRing)
        EXPECT_EQ (slot.load(), 0.0f);
    EXPECT_EQ (analysis.step(), 1);
    EXPECT_EQ (analysis.phase(), 0);
}

TEST (LevelAnalysisPrepare, DecimationStepFollowsTheHostRate)
{
    struct Case { double rate; int step; };
    // The expected steps equal the rate divided by 10000 and rounded to the nearest whole number,
    // but at least 1: 44100 gives 4.41 and so 4, 48000 gives 4.8 and so 5.
    for (auto c : { Case { 8000.0, 1 }, Case { 22050.0, 2 }, Case { 44100.0, 4 }, Case { 48000.0, 5 },
                    Case { 88200.0, 9 }, Case { 96000.0, 10 }, Case { 192000.0, 19 }, Case { 384000.0, 38 } })
    {
        LevelAnalysis analysis;
        analysis.prepare (c.rate);
        EXPECT_EQ (analysis.step(), c.step) << c.rate << " Hz";
        EXPECT_EQ (analysis.phase(), 0) << c.rate << " Hz";
    }
}

TEST (LevelAnalysisPrepare, AbsurdRatesStillGiveAFiniteAnalysis)
{
    for (double rate : { 0.0, -44100.0, 1.0, 1.0e12, (double) notANumber, (double) infinity })
    {
        LevelAnalysis analysis;
        analysis.prepare (rate);
        // The step has to stay in the range that the sane rates above span, from 1 at 8 kHz to 38
        // at 384 kHz, even for a rate that is zero, negative or not a number.
        EXPECT_GE (analysis.step(), 1) << rate;
        EXPECT_LE (analysis.step(), 38) << rate;

        // The start index joins the four chunks into one unbroken tone, which gives a filter with
        // unusable coefficients time to run off to a non-finite value.
        for (int i = 0; i < 4; ++i)
            analysis.analyseChunk (sineBuffer (2, 512, 1000.0, 44100.0, 0.9f, i * 512), 0.0f, nullptr);

        const auto& r = analysis.record();
        for (float v : { r.level.load(), r.highBand.load(), r.lowBand.load(), r.midBand.load() })
            EXPECT_TRUE (std::isfinite (v)) << rate;
    }
}

TEST_F (LevelAnalysisTest, DecimationPhaseCarriesAcrossChunks)
{
    // Sample n of the stream carries a value that names it, so each entry shows where it came from.
    auto valueOf = [] (int n) { return (float) (n % 1000) * 0.001f; };

    struct Case { std::vector<int> chunks; std::uint32_t entries; int phase; };
    // The phase is the number of samples to skip before the next entry. After 510 samples the last
    // entry came from sample 508 and the next is due at 512, so 2 remain. Three more samples then
    // take in number 512 as entry 129 and leave 3 to skip before 516.
    const Case cases[] = {
        { { 512 }, 128, 0 },
        { { 510 }, 128, 2 },
        { { 510, 3 }, 129, 3 },
        { { 510, 2 }, 128, 0 },
        { { 1 }, 1, 3 },
        { { 2, 2 }, 1, 0 },
        { { 3, 3, 3, 3 }, 3, 0 },
        { { 100, 7, 1, 900 }, 252, 0 },
    };

    for (const auto& c : cases)
    {
        LevelAnalysis fresh;
        fresh.prepare (44100.0);
        int start = 0;

        for (int length : c.chunks)
        {
            // Values follow the position in the whole stream, not in the chunk, so the same
            // entries are expected however the stream is cut up.
            fresh.analyseChunk (makeBuffer (2, length, [&] (int, int i) { return valueOf (start + i); }), 0.0f, nullptr);
            start += length;
        }

        const auto& r = fresh.record();
        const auto label = ::testing::PrintToString (c.chunks);
        EXPECT_EQ ((std::uint32_t) r.historyWriteCount.load(), c.entries) << label;
        EXPECT_EQ (fresh.phase(), c.phase) << label;

        // Entry k must be stream sample 4k. No case writes more than 252 entries, and k serves
        // directly as the slot.
        for (std::uint32_t k = 0; k < c.entries; ++k)
            ASSERT_EQ (r.historyRing[k].load(), valueOf ((int) k * 4)) << label << " entry " << k;
    }
}

TEST_F (LevelAnalysisTest, ChunkWithinThePhaseKeepsTheLevelButUpdatesTheRest)
{
    // Leaves two samples to skip, so that the two-sample chunk below falls wholly between entries
    // and adds none to the history.
    analyse (constantBuffer (2, 510, 0.5f));
    ASSERT_EQ (analysis.phase(), 2);
    ASSERT_FLOAT_EQ (record().level.load(), 0.5f);
    const auto before = bands();

    FakePlayHead playHead;
    playHead.position = FakePlayHead::at (90.0, 3.5, true);
    analyse (constantBuffer (2, 2, 1.0f), 0.0f, &playHead);

    EXPECT_EQ (entriesWritten(), 128u);
    EXPECT_EQ (analysis.phase(), 0);
    // The level is computed from new entries only. With none in this chunk the old value has to
    // stay, rather than drop to 0 or become the result of a division by zero.
    EXPECT_FLOAT_EQ (record().level.load(), 0.5f);
    // Bands and clip test run over all samples of the chunk, so they move even when the history
    // takes none of them.
    EXPECT_NE (record().lowBand.load(), before.low);
    EXPECT_NE (record().midBand.load(), before.mid);
    EXPECT_EQ (record().clipFlag.load(), 1);
    EXPECT_EQ (record().hostBpm.load(), 90.0f);
    EXPECT_EQ (record().hostBeatPhase.load(), 0.5f);
    EXPECT_EQ (counter(), 2);
}

TEST_F (LevelAnalysisTest, LevelMixesRmsAndPeakOfTheNewEntries)
{
    struct Case { const char* name; juce::AudioBuffer<float> chunk; float level, tolerance; };
    // The level is 0.7 x RMS + 0.3 x peak. A constant has equal RMS and peak, so it comes out as
    // its own magnitude; a full-scale sine gives 0.7 x 0.7071 + 0.3 = 0.795. The sine needs the
    // wider tolerance because the kept samples need not hit its exact crest.
    const Case cases[] = {
        { "constant 0.5", constantBuffer (2, 512, 0.5f), 0.5f, 1.0e-6f },
        { "constant -0.5", constantBuffer (2, 512, -0.5f), 0.5f, 1.0e-6f },
        { "silence", constantBuffer (2, 512, 0.0f), 0.0f, 0.0f },
        { "full-scale sine", sineBuffer (2, 4410, 997.0, 44100.0), 0.795f, 0.005f },
        { "constant 3, clamped to 2", constantBuffer (2, 64, 3.0f), 2.0f, 0.0f },
    };

    // One analysis runs through all cases in turn, so a level that carried anything over from the
    // chunk before would show.
    for (const auto& c : cases)
    {
        analyse (c.chunk);
        EXPECT_NEAR (record().level.load(), c.level, c.tolerance) << c.name;
    }
}

TEST_F (LevelAnalysisTest, HistoryClampsToTwoAndTakesNonFiniteAsZero)
{
    const float input[] = { 3.0f, -3.0f, notANumber, infinity, -infinity, 1.5f, -2.0f, 2.0f };
    const float expected[] = { 2.0f, -2.0f, 0.0f, 0.0f, 0.0f, 1.5f, -2.0f, 2.0f };
    // Four samples per value: the first lands on the sample the history keeps, the three zeros
    // after it on those it skips.
    const int n = (int) std::size (input) * 4;

    analyse (makeBuffer (2, n, [&] (int, int i) { return i % 4 == 0 ? input[i / 4] : 0.0f; }));

    // Non-finite samples still take up an entry, as 0. They therefore count among the 8 that the
    // RMS below divides by.
    ASSERT_EQ (entriesWritten(), std::size (expected));
    for (std::uint32_t k = 0; k < std::size (expected); ++k)
        EXPECT_EQ (entry (k), expected[k]) << "entry " << k;

    // RMS of the clamped entries (sum of squares 18.25 over 8) x 0.7 + peak 2 x 0.3.
    EXPECT_NEAR (record().level.load(), std::sqrt (18.25f / 8.0f) * 0.7f + 0.6f, 1.0e-6f);
}

TEST_F (LevelAnalysisTest, NonFiniteSamplesFeedZeroIntoTheBandFilters)
{
    auto noisy = [] (float replacement) {
        return makeBuffer (2, 512, [=] (int ch, int i) {
            // Hits samples 5, 42, 79, 116 and so on, which fall on kept and skipped positions
            // alike. The sign flips on the second channel, so negative infinity is covered as
            // well.
            if (i % 37 == 5)
                return ch == 0 ? replacement : -replacement;
            return 0.3f * (float) std::sin (0.05 * i + ch);
        });
    };

    LevelAnalysis withZeros;
    withZeros.prepare (44100.0);

    // Both analyses run on through the two rounds without a new prepare. A NaN caught in the
    // filter state during the first round would spoil the second.
    for (float bad : { notANumber, infinity })
    {
        analyse (noisy (bad));
        withZeros.analyseChunk (noisy (0.0f), 0.0f, nullptr);
        // Only NaN differs from itself, which picks the label. The match must be exact, since a
        // replaced sample has to act just like a zero in the input.
        expectSameBands (record(), withZeros.record(), bad != bad ? "NaN" : "infinity");
        EXPECT_TRUE (std::isfinite (record().highBand.load()));
    }
}

TEST_F (LevelAnalysisTest, HistoryTakesTheLouderChannelAndTiesTakeTheFirst)
{
    struct Case { float a, b, expected; };
    // Loudness is compared by magnitude, but the entry keeps its sign: 0.2 against -0.7 stores
    // -0.7. NaN counts as 0, so the 0.3 beside it wins.
    const Case cases[] = { { 0.2f, -0.7f, -0.7f }, { -0.5f, 0.5f, -0.5f }, { 0.9f, 0.1f, 0.9f }, { notANumber, 0.3f, 0.3f } };

    for (const auto& c : cases)
    {
        // Four samples at step 4 make exactly one entry and bring the phase back to 0, so each
        // case starts on a kept sample and its result is the newest entry.
        analyse (makeBuffer (2, 4, [&] (int ch, int) { return ch == 0 ? c.a : c.b; }));
        EXPECT_EQ (entry (entriesWritten() - 1), c.expected) << c.a << " / " << c.b;
    }
}

TEST_F (LevelAnalysisTest, MonoAndWideInputsUseAtMostTheFirstTwoChannels)
{
    const auto left = sineBuffer (1, 1024, 440.0, 44100.0, 0.6f);
    const auto right = sineBuffer (1, 1024, 3000.0, 44100.0, 0.4f);

    LevelAnalysis mono, doubledMono, stereo, wide;
    for (auto* a : { &mono, &doubledMono, &stereo, &wide })
        a->prepare (44100.0);

    // Mono: A and B are both channel 0, and the bands average over one channel.
    mono.analyseChunk (left, 0.0f, nullptr);
    doubledMono.analyseChunk (makeBuffer (2, 1024, [&] (int, int i) { return left.getSample (0, i); }), 0.0f, nullptr);
    // Averaging two equal channels may round differently from using one, hence the small
    // tolerance.
    expectSameBands (mono.record(), doubledMono.record(), "mono vs the same signal twice", 1.0e-6f);
    EXPECT_EQ (mono.record().level.load(), doubledMono.record().level.load());

    // More than two channels: loud extra channels change nothing but the clip test.
    stereo.analyseChunk (makeBuffer (2, 1024, [&] (int ch, int i) { return (ch == 0 ? left : right).getSample (0, i); }), 0.0f, nullptr);
    // The 1.5 on the extra channels is louder than both tones. It would show up in history, level
    // and bands if any of them looked past the second channel.
    wide.analyseChunk (makeBuffer (4, 1024, [&] (int ch, int i) { return ch < 2 ? (ch == 0 ? left : right).getSample (0, i) : 1.5f; }), 0.0f, nullptr);
    expectSameBands (stereo.record(), wide.record(), "four channels vs their first two");
    EXPECT_EQ (stereo.record().level.load(), wide.record().level.load());
    for (std::size_t k = 0; k < AnalysisRecord::historySize; ++k)
        ASSERT_EQ (stereo.record().historyRing[k].load(), wide.record().historyRing[k].load()) << "entry " << k;
    EXPECT_EQ (stereo.record().clipFlag.load(), 0);
    EXPECT_EQ (wide.record().clipFlag.load(), 1);
}

TEST (LevelAnalysisBands, EachBandPassesItsOwnRange)
{
    // A unit sine has RMS 0.7071 where a band passes it, and little elsewhere.
    struct Case { double rate, frequency; float high, low, mid; };
    const float pass = 0.7071f;
    // One tone per band, well away from the crossovers, has to appear in its own band and nearly
    // vanish from the other two.
    const Case cases[] = {
        { 44100.0, 60.0, 0.0f, pass, 0.0f },
        { 44100.0, 1700.0, 0.0f, 0.0f, pass },
        { 44100.0, 12000.0, pass, 0.0f, 0.0f },
        { 48000.0, 60.0, 0.0f, pass, 0.0f },
        { 48000.0, 1700.0, 0.0f, 0.0f, pass },
        { 96000.0, 16000.0, pass, 0.0f, 0.0f },
        { 8000.0, 3900.0, 0.70f, 0.0f, 0.0f },   // corner at 0.4 x 8000 = 3200 Hz
    };

    for (const auto& c : cases)
    {
        LevelAnalysis analysis;
        analysis.prepare (c.rate);
        // The first quarter second lets the filters' start-up transient die away. The second chunk
        // is measured alone, because the bands are published per chunk, and its tenth of a second
        // holds whole periods of each tone (6 at 60 Hz), so no partial period skews the RMS.
        const int settle = (int) c.rate / 4;
        const int measure = (int) c.rate / 10;
        analysis.analyseChunk (sineBuffer (2, settle, c.frequency, c.rate), 0.0f, nullptr);
        // Starting at index settle carries the tone on from where the first chunk ended, so the
        // settled filters see no jump.
        analysis.analyseChunk (sineBuffer (2, measure, c.frequency, c.rate, 1.0f, settle), 0.0f, nullptr);

        const auto& r = analysis.record();
        const auto label = ::testing::PrintToString (c.frequency) + " Hz at " + ::testing::PrintToString (c.rate);
        // A band that should pass the tone must be within 0.03 of its RMS; one that should reject
        // it may still leak up to 0.1.
        EXPECT_NEAR (r.highBand.load(), c.high, c.high > 0.0f ? 0.03f : 0.1f) << "high, " << label;
        EXPECT_NEAR (r.lowBand.load(), c.low, c.low > 0.0f ? 0.03f : 0.1f) << "low, " << label;
        EXPECT_NEAR (r.midBand.load(), c.mid, c.mid > 0.0f ? 0.03f : 0.1f) << "mid, " << label;
    }
}

TEST_F (LevelAnalysisTest, BandFiltersCarryTheirStateFromChunkToChunk)
{
    // With the state carried over, two halves hold exactly the energy of the whole;
    // a filter restarting at the split would ring on the strong 100 Hz tone.
    const auto whole = makeBuffer (2, 1024, [] (int ch, int i) {
        return 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * 100.0 * i / 44100.0)
             + 0.3f * (float) std::sin (0.013 * i * i + ch);
    });
    juce::AudioBuffer<float> first (2, 512), second (2, 512);
    for (int ch = 0; ch < 2; ++ch)
    {
        first.copyFrom (ch, 0, whole, ch, 0, 512);
        second.copyFrom (ch, 0, whole, ch, 512, 512);
    }

    // The split run needs an analysis of its own, so that it and the whole run both start with
    // filters at rest.
    LevelAnalysis split;
    split.prepare (44100.0);
    split.analyseChunk (first, 0.0f, nullptr);
    // Read before the second chunk is analysed, which overwrites the published bands.
    const float h1 = split.record().highBand.load(), l1 = split.record().lowBand.load(), m1 = split.record().midBand.load();
    split.analyseChunk (second, 0.0f, nullptr);
    const float h2 = split.record().highBand.load(), l2 = split.record().lowBand.load(), m2 = split.record().midBand.load();

    analyse (whole);
    // The RMS over two equal halves is the root of the mean of their squares, not the mean of the
    // two values: 0.3 and 0.4 give sqrt (0.125) = 0.354.
    auto halves = [] (float a, float b) { return std::sqrt ((a * a + b * b) * 0.5f); };
    EXPECT_NEAR (record().highBand.load(), halves (h1, h2), 1.0e-5f);
    EXPECT_NEAR (record().lowBand.load(), halves (l1, l2), 1.0e-5f);
    EXPECT_NEAR (record().midBand.load(), halves (m1, m2), 1.0e-5f);
}

TEST_F (LevelAnalysisTest, PrepareClearsTheFiltersButKeepsTheRecordAndTheCount)
{
    analyse (sineBuffer (2, 1024, 100.0, 44100.0, 0.8f));
    // 1024 + 510 samples end two short of the next entry. The phase is then not 0, and the reset
    // by prepare can be seen.
    analyse (sineBuffer (2, 510, 100.0, 44100.0, 0.8f, 1024));
    const auto level = record().level.load();
    const auto entries = entriesWritten();
    const auto count = counter();
    ASSERT_NE (analysis.phase(), 0);

    analysis.prepare (48000.0);
    EXPECT_EQ (analysis.step(), 5);
    EXPECT_EQ (analysis.phase(), 0);
    // The record belongs to the reader as well. A count that jumped back to 0 in prepare would
    // make it take old ring contents for missing entries.
    EXPECT_EQ (record().level.load(), level);
    EXPECT_EQ (entriesWritten(), entries);
    EXPECT_EQ (counter(), count);

    // The next entry continues the sequence and the filters start from rest.
    const auto probe = sineBuffer (2, 480, 1700.0, 48000.0, 0.5f);
    analyse (probe);
    // 480 samples at the new step of 5 make 96 entries, added to the old count.
    EXPECT_EQ (entriesWritten(), entries + 96);

    LevelAnalysis fresh;
    fresh.prepare (48000.0);
    fresh.analyseChunk (probe, 0.0f, nullptr);
    // An exact match with an analysis that never heard the 100 Hz tone shows that nothing of it is
    // left in the filters.
    expectSameBands (record(), fresh.record(), "after prepare vs fresh");
}

TEST_F (LevelAnalysisTest, ClipFlagComparesThePeakTimesTheInputGainWithOne)
{
    struct Case { float inputGainDb, peak; bool clips; };
    // The gain is 10^(dB / 20) and a product of exactly 1 already clips. At -12 dB the factor is
    // 0.2512, so a peak of 3.99 reaches 1.002 and clips, while 3.9 stays at 0.980.
    const Case cases[] = {
        { 6.0f, 0.5f, false },      // 0.5 x 1.9952624 = 0.9976
        { 6.0f, 0.5012f, true },    // 1.00002
        { 6.0f, -0.5012f, true },   // negative peaks count
        { 0.0f, 0.999f, false },
        { 0.0f, 1.0f, true },
        { -12.0f, 3.99f, true },
        { -12.0f, 3.9f, false },
        { -100.0f, 1000.0f, false }, // -100 dB or less is silence
        { 0.0f, infinity, true },
    };

    for (const auto& c : cases)
    {
        // The flag stays up once raised, so each case needs a new analysis.
        LevelAnalysis fresh;
        fresh.prepare (44100.0);
        // The peak sits on a sample the history skips and on the second channel only.
        fresh.analyseChunk (makeBuffer (2, 64, [&] (int ch, int i) { return ch == 1 && i == 33 ? c.peak : 0.1f; }), c.inputGainDb, nullptr);
        EXPECT_EQ (fresh.record().clipFlag.load() != 0, c.clips) << c.inputGainDb << " dB, peak " << c.peak;
    }
}

TEST_F (LevelAnalysisTest, OnlyTheEditorClearsTheClipFlag)
{
    analyse (constantBuffer (2, 64, 1.2f));
    // A quiet chunk after the clip must leave the flag alone. If each chunk stored its own result,
    // a clip between two polls would be lost.
    analyse (constantBuffer (2, 64, 0.1f));
    EXPECT_EQ (record().clipFlag.load(), 1);
}

TEST_F (LevelAnalysisTest, HostTempoAndBeatPhaseComeFromThePlayHead)
{
    using Optional = juce::Optional<double>;
    struct Case { const char* name; bool hasPlayHead; bool hasPosition; Optional bpm, quarterNotes; bool playing; float expectedBpm, expectedPhase; };
    // The phase is the position minus its floor, so -0.75 gives 0.25 and not -0.75. It is -1 when
    // stopped or without a usable position. A tempo that is missing, zero, negative or NaN reads
    // as 0, and the phase does not depend on it.
    const Case cases[] = {
        { "no play head", false, false, {}, {}, false, 0.0f, -1.0f },
        { "no position", true, false, {}, {}, false, 0.0f, -1.0f },
        { "playing at 17.25", true, true, 120.0, 17.25, true, 120.0f, 0.25f },
        { "stopped at 17.25", true, true, 120.0, 17.25, false, 120.0f, -1.0f },
        { "playing, no position in beats", true, true, 98.5, {}, true, 98.5f, -1.0f },
        { "pre-roll at -0.75", true, true, 60.0, -0.75, true, 60.0f, 0.25f },
        { "no tempo", true, true, {}, 2.5, true, 0.0f, 0.5f },
        { "zero tempo", true, true, 0.0, 2.5, true, 0.0f, 0.5f },
        { "negative tempo", true, true, -120.0, 2.5, true, 0.0f, 0.5f },
        { "NaN tempo and position", true, true, (double) notANumber, (double) notANumber, true, 0.0f, -1.0f },
        { "infinite position", true, true, 120.0, (double) infinity, true, 120.0f, -1.0f },
        { "just below a beat", true, true, 120.0, 16.999999999, true, 120.0f, 0.0f },
    };

    // The cases share one record, so each chunk has to overwrite the last answer: "stopped at
    // 17.25" must return to -1 after the 0.25 before it.
    for (const auto& c : cases)
    {
        FakePlayHead playHead;
        if (c.hasPosition)
            playHead.position = FakePlayHead::at (c.bpm, c.quarterNotes, c.playing);

        analyse (constantBuffer (2, 32, 0.1f), 0.0f, c.hasPlayHead ? &playHead : nullptr);
        EXPECT_EQ (record().hostBpm.load(), c.expectedBpm) << c.name;
        EXPECT_EQ (record().hostBeatPhase.load(), c.expectedPhase) << c.name;
        // The fraction of 16.999999999 rounds to 1.0 as a float, which would break the range of 0
        // up to but not including 1. It has to wrap to 0.
        EXPECT_LT (record().hostBeatPhase.load(), 1.0f) << c.name;
    }
}

TEST_F (LevelAnalysisTest, EveryAnalysedChunkCountsOnceAndEmptyChunksNotAtAll)
{
    analyse (constantBuffer (2, 100, 0.3f));
    ASSERT_EQ (counter(), 1);
    const auto phase = analysis.phase();
    const auto level = record().level.load();

    // No samples, no channels, and neither: each kind of empty buffer must leave the record
    // untouched, with no level computed from nothing.
    const juce::AudioBuffer<float> empties[] = { juce::AudioBuffer<float> (2, 0), juce::AudioBuffer<float> (0, 64), juce::AudioBuffer<float>() };
    for (const auto& empty : empties)
        analyse (empty, 24.0f);

    EXPECT_EQ (counter(), 1);
    EXPECT_EQ (analysis.phase(), phase);
    EXPECT_EQ (record().level.load(), level);
    EXPECT_EQ (entriesWritten(), 25u);

    // Five chunks take the counter from 1 to 6. The two-sample chunk lies wholly between entries
    // and counts all the same.
    for (int length : { 1, 2, 3, 511, 4096 })
        analyse (constantBuffer (1, length, 0.3f));
    EXPECT_EQ (counter(), 6);
}

TEST_F (LevelAnalysisTest, AnalysingAllocatesNothing)
{
    FakePlayHead playHead;
    playHead.position = FakePlayHead::at (128.0, 4.0, true);
    // Built before counting starts, since the buffers allocate their own memory. They cover one,
    // two and six channels, NaN input and clipping.
    const juce::AudioBuffer<float> chunks[] = {
        sineBuffer (1, 512, 440.0, 44100.0), sineBuffer (2, 512, 440.0, 44100.0), sineBuffer (6, 1000, 440.0, 44100.0),
        constantBuffer (2, 3, notANumber), constantBuffer (2, 2048, 1.5f),
    };

    std::size_t allocations = 0;
    {
        ScopedAllocationCounter allocationCounter;
        for (const auto& chunk : chunks)
        {
            analysis.analyseChunk (chunk, 6.0f, &playHead);
            analysis.analyseChunk (chunk, -3.0f, nullptr);
        }
        // Taken while the counter is still in scope, and checked only after it has ended, so that
        // allocations by the test framework stay out of the count.
        allocations = allocationCounter.count();
    }
    EXPECT_EQ (allocations, 0u);

    // The counter itself works: it sees an allocation when there is one.
    static void* volatile sink = nullptr;
    ScopedAllocationCounter allocationCounter;
    sink = std::malloc (64);
    std::free (sink);
    // Only the malloc counts; the free adds nothing.
    EXPECT_EQ (allocationCounter.count(), 1u);
}
