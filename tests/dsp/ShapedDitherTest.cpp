/*
 * Exercises a dither that adds filtered pseudo-random noise to interleaved mono or stereo audio in
 * place. Tests check the raw draws, the notch filter, the error order and the noise in the output.
 * The generator and the filter keep their state between process calls, so results depend on how
 * many frames have passed since prepare. Tests therefore compare whole runs with split runs, and
 * an object that saw failed calls with a fresh twin.
 */
#include "dsp/ShapedDither.h"
#include "ExpectThrow.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using velvet::ShapedDither;
using namespace velvet::testing;

namespace
{
constexpr float largestNoise = 1.52587890625e-05f; // 2^-16

ShapedDither prepared (double rate, std::size_t maxFrames)
{
    ShapedDither d;
    d.prepare (rate, maxFrames);
    return d;
}

/** Mean power of x over 40 frequencies spaced 5 Hz apart around f (Hz):
    one frequency alone is far too noisy a measure of a noise spectrum. */
double powerAround (const std::vector<float>& x, double f, double rate)
{
    double total = 0.0;
    // The band runs from f - 100 to f + 95 Hz, so a centre of 150 Hz still stays above DC.
    for (int k = -20; k < 20; ++k)
    {
        const double w = 2.0 * M_PI * (f + 5.0 * k) / rate;
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            re += x[i] * std::cos (w * (double) i);
            im += x[i] * std::sin (w * (double) i);
        }
        total += re * re + im * im;
    }
    // The sum is not divided by the signal length, so results are meant to be compared between
    // bands of the same signal.
    return total / 40.0;
}
} // namespace

TEST (ShapedDither, FirstRawDrawsFromTheSeeds)
{
    const float expected[] = { -0.56263614f, -0.97854656f, -0.65747064f, -0.05258127f, -0.42699614f, 0.48831120f };
    ShapedDither constructed;
    // Both objects must give the same draws: the generator is seeded at construction, and prepare
    // may not use up any draws.
    auto preparedDither = prepared (44100, 16);
    for (float e : expected)
    {
        EXPECT_NEAR (constructed.nextNoise(), e, 1e-7f);
        EXPECT_NEAR (preparedDither.nextNoise(), e, 1e-7f);
    }
}

TEST (ShapedDither, NotchCoefficientsAt44100)
{
    const auto c = prepared (44100, 16).coefficients();
    EXPECT_NEAR (c.b0, 0.10913260f, 1e-7f);
    EXPECT_NEAR (c.b1, -0.19214810f, 1e-7f);
    EXPECT_NEAR (c.b2, 0.10201102f, 1e-7f);
    EXPECT_EQ (c.a1, c.b1);
    EXPECT_NEAR (c.a2, -0.78885639f, 1e-7f);

    // Unity at DC, -48 dB at 3 kHz.
    EXPECT_NEAR ((c.b0 + c.b1 + c.b2) / (1.0 + c.a1 + c.a2), 1.0, 1e-4);
}

TEST (ShapedDither, ChecksComeFirstAndChangeNothing)
{
    auto d = prepared (44100, 64);
    std::vector<float> buffer (2 * 65, 0.25f);

    expectThrowWithMessage<std::invalid_argument> ([&] { d.process (buffer.data(), 0, 3); }, "channels");
    expectThrowWithMessage<std::invalid_argument> ([&] { d.process (buffer.data(), 4, 0); }, "channels");
    // Together these calls fix the order of checks. A bad channel count throws even for 0 frames,
    // then an empty block returns before the pointer is looked at, and a null pointer throws once
    // there are frames.
    EXPECT_NO_THROW (d.process (nullptr, 0, 2));
    expectThrowWithMessage<std::invalid_argument> ([&] { d.process (nullptr, 4, 2); }, "null audio");
    expectThrowWithMessage<std::length_error> ([&] { d.process (buffer.data(), 65, 2); }, "dither block exceeds prepared capacity");
    expectThrowWithMessage<std::invalid_argument> ([&] { d.prepare (7999.0, 64); }, "supported reconstruction rates: 8000..384000 Hz");
    EXPECT_TRUE (sameBits (buffer, std::vector<float> (2 * 65, 0.25f)));
    EXPECT_EQ (d.maxFrames(), 64u);

    ShapedDither unprepared;
    // Without prepare even a single frame is over capacity, so there is no separate error for this
    // case.
    expectThrowWithMessage<std::length_error> ([&] { unprepared.process (buffer.data(), 1, 1); }, "dither block exceeds prepared capacity");

    // None of the failures advanced the generator or the filter.
    auto twin = prepared (44100, 64);
    std::vector<float> a (128, 0.0f), b (128, 0.0f);
    d.process (a.data(), 64, 2);
    twin.process (b.data(), 64, 2);
    EXPECT_TRUE (sameBits (a, b));
}

TEST (ShapedDither, SilenceGetsTheSameSmallNoiseOnBothChannels)
{
    auto d = prepared (44100, 4096);
    std::vector<float> x (2 * 4096, 0.0f);
    d.process (x.data(), 4096, 2);

    float loudest = 0.0f;
    for (std::size_t i = 0; i < 4096; ++i)
    {
        ASSERT_EQ (x[2 * i], x[2 * i + 1]) << i;
        ASSERT_LE (std::abs (x[2 * i]), largestNoise) << i;
        loudest = std::max (loudest, std::abs (x[2 * i]));
    }
    EXPECT_GT (loudest, largestNoise / 4); // it is really there
}

TEST (ShapedDither, FullScaleNeverLeavesFullScale)
{
    auto d = prepared (48000, 1000);
    // Noise near 2^-16 is large enough to move a float past 1.0, so output that was not limited
    // would fail here. Noise state runs on through all 100 blocks, giving 50000 different samples
    // per level.
    for (float level : { 1.0f, -1.0f })
        for (int block = 0; block < 50; ++block)
        {
            std::vector<float> x (1000, level);
            d.process (x.data(), 1000, 1);
            for (float v : x)
                ASSERT_LE (std::abs (v), 1.0f);
        }
}

TEST (ShapedDither, NoiseIsNotchedAtThreeKilohertz)
{
    auto d = prepared (44100, 1 << 15);
    std::vector<float> x (1 << 15, 0.0f);
    d.process (x.data(), x.size(), 1);
    // The notch is -48 dB at 3 kHz and about -1.6 dB at 50 Hz and 21 kHz.
    const double notch = powerAround (x, 3000.0, 44100.0);
    // A factor of 3000 is 34.8 dB. The nominal gap is about 46 dB, which leaves room for the
    // band's edges, where the notch is shallower.
    for (double f : { 150.0, 21000.0 })
        EXPECT_LT (notch * 3000.0, powerAround (x, f, 44100.0)) << f; // at least 35 dB down
}

TEST (ShapedDither, SequenceDependsOnlyOnPrepareNotOnBlocking)
{
    const std::size_t total = 3000;
    // The signal stays within 0.7, since (0.5 + 0.3 + 0.6) * 0.5 = 0.7, so limiting at full scale
    // cannot hide a difference.
    const auto input = variedSignal (2 * total, 5, 0.5f);

    auto whole = prepared (44100, total);
    auto expected = input;
    whole.process (expected.data(), total, 2);

    // Blocks of one frame take fresh draws, so every blocking gives the same samples.
    for (std::size_t maxBlock : { std::size_t (1), std::size_t (3), std::size_t (700) })
    {
        SCOPED_TRACE (maxBlock);
        // Capacity is 700 here but 3000 for the whole run, so the match also shows that maxFrames
        // does not affect the sequence.
        auto d = prepared (44100, 700);
        auto actual = input;
        std::size_t frame = 0;
        for (auto n : randomBlocks (total, maxBlock, 9))
        {
            d.process (actual.data() + 2 * frame, n, 2);
            frame += n;
        }
        EXPECT_EQ (firstDifference (actual, expected), expected.size());
    }

    // A new prepare restarts from the first draw.
    whole.prepare (44100, total);
    auto again = input;
    whole.process (again.data(), total, 2);
    EXPECT_TRUE (sameBits (again, expected));
}
