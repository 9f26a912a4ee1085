// One infinite or NaN sample must not silence the master bus for the rest of
// the session: the chunk that carries it behaves as before, the chunks after
// it are clean again.
#include "EngineTestSupport.h"
#include "engine/NonFiniteScan.h"

#include <cfloat>
#include <limits>

using namespace velvet;
using namespace enginetest;

namespace
{
constexpr double rate = 48000.0;

/** Every section at 0.6 and +9 dB into the chain, so every filter and follower holds state. */
std::unique_ptr<VelvetPress> colouredProcessor (int block, bool limiterOn)
{
    auto p = std::make_unique<VelvetPress>();
    setPlain (*p, ids::in, 9.0f);
    for (const auto& row : sectionTable)
        setPlain (*p, row.amountId, 0.6f);
    setPlain (*p, ids::limiterEnabled, limiterOn ? 1.0f : 0.0f);
    p->prepareToPlay (rate, block);
    return p;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}
} // namespace

TEST (NonFiniteScan, FlagsExactlyInfinitiesAndNaNs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float value; bool bad; };
    const Case cases[] = { { 0.0f, false }, { -0.0f, false }, { 1.0f, false }, { FLT_MAX, false }, { -FLT_MAX, false },
                           { FLT_MIN, false }, { std::numeric_limits<float>::denorm_min(), false }, { nan, true },
                           { -nan, true }, { inf, true }, { -inf, true } };

    // Lengths around the vector widths, the odd value at every position.
    for (int length : { 1, 3, 4, 7, 8, 9, 16, 17, 33 })
        for (const auto& c : cases)
            for (int position = 0; position < length; ++position)
            {
                std::vector<float> samples ((size_t) length, 0.25f);
                samples[(size_t) position] = c.value;
                ASSERT_EQ (containsNonFinite (samples.data(), length), c.bad) << c.value << " at " << position << " of " << length;
            }

    EXPECT_FALSE (containsNonFinite (nullptr, 0));
}

namespace
{
/** Warms a coloured processor and its twin up, sends `badValue` at `position`
    of one chunk (channel 0) to the processor only, and returns both outputs of
    that chunk. `start` advances past the warm-up and the chunk. */
std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> sendBadChunk (VelvetPress& p, VelvetPress& twin, int block,
                                                                            float badValue, int position, int& start)
{
    for (start = 0; start < 4096; start += block)
    {
        auto warm = musicBuffer (2, block, rate, 0.7f, start);
        auto warmTwin = warm;
        process (p, warm);
        process (twin, warmTwin);
    }

    auto bad = musicBuffer (2, block, rate, 0.7f, start);
    auto clean = bad;
    bad.setSample (0, position, badValue);
    process (p, bad);
    process (twin, clean);
    start += block;
    return { bad, clean };
}

/** Passes `chunksToSkip` chunks of the signal from `start` through `p`, then
    runs 100 ms through `p` and a processor started afresh, chunk by chunk:
    every chunk must be finite, audible, and equal to the fresh one (to the bit
    while the limiter is off; within 1e-5 once 20 ms have passed while it is
    on, as its envelope carries on through the recovery). */
void expectRecovery (VelvetPress& p, int block, bool limiterOn, int start, int chunksToSkip = 0)
{
    for (int chunk = 0; chunk < chunksToSkip; ++chunk, start += block)
    {
        auto skipped = musicBuffer (2, block, rate, 0.7f, start);
        process (p, skipped);
    }

    auto fresh = colouredProcessor (block, limiterOn);
    for (int done = 0, chunk = chunksToSkip; done < 4800; done += block, start += block, ++chunk)
    {
        auto later = musicBuffer (2, block, rate, 0.7f, start);
        auto reference = later;
        process (p, later);
        process (*fresh, reference);

        ASSERT_TRUE (allFinite (later)) << "chunk " << chunk << " after the bad one";
        ASSERT_GT (peakOf (later), 0.1f) << "chunk " << chunk << " after the bad one";

        // The chain's own state is cleared exactly as a prepare clears it; the limiter keeps its envelope.
        if (! limiterOn)
        {
            ASSERT_TRUE (bitIdentical (later, reference)) << "chunk " << chunk << " after the bad one";
        }
        else if (done >= 960)
        {
            ASSERT_LE (largestDifference (later, reference), 1e-5f) << "chunk " << chunk << " after the bad one";
        }
    }
}
} // namespace

TEST (NonFiniteRecovery, ChainRecoversByTheNextChunk)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<const char*, float> badValues[] = { { "NaN", nan }, { "+inf", inf }, { "-inf", -inf } };

    for (bool limiterOn : { false, true })
        for (auto [badName, badValue] : badValues)
            for (int block : { 64, 512 })
                for (int position : { 0, block / 2, block - 1 })
                {
                    SCOPED_TRACE (testing::Message() << badName << " at " << position << " of " << block
                                                     << (limiterOn ? ", limiter on" : ", limiter off"));
                    auto p = colouredProcessor (block, limiterOn);
                    auto twin = colouredProcessor (block, limiterOn); // the same, without the bad sample
                    int start = 0;
                    const auto [bad, clean] = sendBadChunk (*p, *twin, block, badValue, position, start);

                    // The chunk with the bad sample: untouched before it, then as the chain always did.
                    for (int i = 0; i < position; ++i)
                        ASSERT_EQ (bad.getSample (0, i), clean.getSample (0, i)) << "sample " << i;
                    if (limiterOn)
                    {
                        EXPECT_TRUE (allFinite (bad)) << "the limiter lets it out as 0";
                        EXPECT_LE (peakOf (bad), 1.0f);
                    }
                    else
                    {
                        EXPECT_FALSE (allFinite (bad)) << "with the limiter off it passes";
                    }

                    expectRecovery (*p, block, limiterOn, start);
                }
}

TEST (NonFiniteRecovery, FiniteSampleThatOverflowsInTheChainClearsWithinTwoChunks)
{
    // FLT_MAX is finite, but the +9 dB input gain makes an infinity of it
    // inside the chain. Early in a chunk that shows in the chunk's own output;
    // at its very end the infinity first comes out of the downsampler's delay
    // in the next chunk, which the scan then catches. (Limiter off: behind the
    // limiter, a finite sample this large holds its envelope down for seconds.)
    for (int position : { 0, 256, 511 })
    {
        SCOPED_TRACE (testing::Message() << "FLT_MAX at " << position);
        auto p = colouredProcessor (512, false);
        auto twin = colouredProcessor (512, false);
        int start = 0;
        sendBadChunk (*p, *twin, 512, FLT_MAX, position, start);
        expectRecovery (*p, 512, false, start, position < 511 ? 0 : 1);
    }
}
