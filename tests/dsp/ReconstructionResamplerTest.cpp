/*
 * Exercises a resampler that doubles or halves a sample rate with FIR kernels, and the rate check
 * that goes with it. Tests build a ready object through prepared and then look at kernels, output
 * counts, errors, delay and history. CircularReference redoes the convolution slowly with the same
 * kernels, so the bit-for-bit test judges the summing, while other tests judge the kernel values.
 * History carries over between process calls until prepare clears it.
 */
#include "dsp/ReconstructionResampler.h"
#include "ExpectThrow.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using velvet::ReconstructionResampler;
using velvet::validatedRate;
using namespace velvet::testing;

namespace
{
constexpr const char* rateMessage = "supported reconstruction rates: 8000..384000 Hz";

ReconstructionResampler prepared (double rate, bool up)
{
    ReconstructionResampler r;
    r.prepare (rate, up);
    return r;
}

/** The resampler exactly as its behaviour is defined: a circular delay line
    and, per output, a t-ascending double sum. The fast version must match it bit for bit. */
struct CircularReference
{
    // Supplies kernels and factors; its own process is not called, so the reference sum stays
    // independent of the fast path. It is declared before line because members are initialised in
    // declaration order and line takes its length from design.taps().
    ReconstructionResampler design;
    std::vector<float> line;
    // Next slot to overwrite. Once a sample is stored and the index has moved on, it points at the
    // oldest sample, which tap 0 reads.
    std::size_t writeIndex = 0;

    CircularReference (double rate, bool up) : design (prepared (rate, up)), line (design.taps(), 0.0f) {}

    std::vector<float> process (const float* in, std::size_t inCount)
    {
        const auto l = design.upFactor(), m = design.downFactor();
        const std::size_t n = design.taps();
        std::vector<float> out;
        std::uint32_t p = 0;
        std::size_t base = 0, consumed = 0;

        for (;;)
        {
            // Input index of the newest sample this output needs. Upsampling (l = 2, m = 1) gives
            // 0, 0, 1, 1, 2, 2; downsampling (l = 1, m = 2) gives 0, 2, 4.
            const std::size_t pos = base + (std::uint32_t) (p * m) / l;
            while (consumed <= pos && consumed < inCount)
            {
                line[writeIndex] = in[consumed++];
                writeIndex = (writeIndex + 1) % n;
            }
            // Checked after the feeding loop, so trailing samples still enter the delay line.
            // Downsampling 4 inputs gives outputs at 0 and 2, and sample 3 is stored before the
            // return.
            if (pos >= inCount)
                return out;

            // Sums in double from oldest to newest and rounds to float once. Floating-point
            // addition depends on order, so another order could change the last bit.
            double acc = 0.0;
            for (std::size_t t = 0; t < n; ++t)
                acc += (double) design.kernels()[p][t] * (double) line[(writeIndex + t) % n];
            out.push_back ((float) acc);

            if (++p == l)
            {
                p = 0;
                base += m;
            }
        }
    }
};
} // namespace

TEST (ValidatedRate, AcceptsTheRangeAndRoundsToSinglePrecision)
{
    EXPECT_EQ (validatedRate (8000.0), 8000.0);
    EXPECT_EQ (validatedRate (384000.0), 384000.0);
    // Floats near 44100 are 1/256 apart and 0.3 is 76.8 such steps, so it rounds to 77/256 =
    // 0.30078125.
    EXPECT_EQ (validatedRate (44100.3), 44100.30078125);
}

TEST (ValidatedRate, RejectsNonFiniteAndOutOfRangeRates)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 384000.01 would become exactly 384000 in single precision, so the range has to be checked
    // before rounding. NaN compares false with both limits, so a plain below-or-above test would
    // let it through.
    for (double rate : { 7999.99, 384000.01, std::nan (""), inf, -inf, 0.0, -44100.0 })
        expectThrowWithMessage<std::invalid_argument> ([&] { validatedRate (rate); }, rateMessage);
}

TEST (ReconstructionResampler, TapCountsAndCutoffsFollowTheRate)
{
    struct Case { double rate; std::size_t upTaps, downTaps; double cutoff; };
    const Case cases[] = {
        { 8000, 11, 22, 3751.0 },     { 44100, 59, 117, 21079.0 },   { 48000, 64, 127, 22951.0 },
        { 88200, 117, 233, 42247.0 }, { 96000, 127, 254, 45991.0 },  { 192000, 254, 508, 92071.0 },
        { 384000, 508, 1015, 184231.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const auto up = prepared (c.rate, true);
        const auto down = prepared (c.rate, false);
        EXPECT_EQ (up.taps(), c.upTaps);
        EXPECT_EQ (down.taps(), c.downTaps);
        EXPECT_EQ (up.kernels().size(), 2u);
        EXPECT_EQ (down.kernels().size(), 1u);
        EXPECT_EQ (up.upFactor(), 2u);
        EXPECT_EQ (up.downFactor(), 1u);
        EXPECT_EQ (down.upFactor(), 1u);
        EXPECT_EQ (down.downFactor(), 2u);
        EXPECT_NEAR (ReconstructionResampler::cutoffFrequency (c.rate), c.cutoff, 0.05);

        // The downsampler's kernel passes DC and is about half way down at the cutoff.
        const auto& k = down.kernels()[0];
        double dc = 0.0, re = 0.0, im = 0.0;
        // The downsampler's taps are spaced at the higher rate, hence 2 * rate. At 44100 this is 2
        // pi * 21079 / 88200, about 1.50 radians per tap.
        const double w = 2.0 * M_PI * c.cutoff / (2.0 * c.rate);
        for (std::size_t t = 0; t < k.size(); ++t)
        {
            dc += k[t];
            re += k[t] * std::cos (w * (double) t);
            im += k[t] * std::sin (w * (double) t);
        }
        EXPECT_NEAR (dc, 1.0, 0.03);
        EXPECT_NEAR (std::hypot (re, im), 0.5, 0.1);
    }
}

TEST (ReconstructionResampler, UpsamplerKernelsAreHalfASampleApart)
{
    const auto up = prepared (44100, true);
    const auto& k0 = up.kernels()[0];
    const auto& k1 = up.kernels()[1];
    ASSERT_EQ (k0.size(), 59u);

    // Phase 0 is centred on tap 29, phase 1 on 29.5.
    for (std::size_t j = 1; j <= 29; ++j)
        EXPECT_EQ (k0[29 - j], k0[29 + j]) << j;
    // Mirroring about 29.5 pairs tap t with 59 - t. Tap 0 would pair with 59, past the end, so it
    // is left out.
    for (std::size_t t = 1; t <= 58; ++t)
        EXPECT_EQ (k1[t], k1[59 - t]) << t;
    EXPECT_GT (k0[29], k1[29]);
    EXPECT_GT (k1[29], k0[28]);
    EXPECT_NEAR (k0[29], 0.956, 0.01); // 2 fc / b
}

TEST (ReconstructionResampler, OutputCountsAndCapacity)
{
    auto up = prepared (44100, true);
    auto down = prepared (44100, false);
    std::vector<float> in (1024, 0.25f), out (1024, -7.0f);

    EXPECT_EQ (up.process (in.data(), 512, out.data(), 1024), 1024u);
    EXPECT_EQ (down.process (in.data(), 1024, out.data(), 512), 512u);
    // An odd count rounds up: inputs 0 and 2 each yield an output.
    EXPECT_EQ (down.process (in.data(), 3, out.data(), 2), 2u);

    std::vector<float> untouched (8, -7.0f);
    EXPECT_EQ (up.process (in.data(), 0, untouched.data(), 0), 0u);
    EXPECT_EQ (down.process (nullptr, 0, nullptr, 0), 0u);
    EXPECT_TRUE (sameBits (untouched, std::vector<float> (8, -7.0f)));
}

TEST (ReconstructionResampler, FailuresChangeNothing)
{
    ReconstructionResampler fresh;
    std::vector<float> in (512, 0.5f), out (1024, -7.0f);
    expectThrowWithMessage<std::logic_error> ([&] { fresh.process (in.data(), 512, out.data(), 1024); }, "resampler not prepared");
    // An empty block on an unprepared object must still throw, so the prepared check has to come
    // before any shortcut for zero samples.
    expectThrowWithMessage<std::logic_error> ([&] { fresh.process (in.data(), 0, out.data(), 0); }, "resampler not prepared");

    auto up = prepared (44100, true);
    auto twin = prepared (44100, true);
    expectThrowWithMessage<std::length_error> ([&] { up.process (in.data(), 512, out.data(), 1023); }, "resampler output capacity");
    expectThrowWithMessage<std::invalid_argument> ([&] { up.process (nullptr, 512, out.data(), 1024); }, "null audio");
    expectThrowWithMessage<std::invalid_argument> ([&] { up.process (in.data(), 512, nullptr, 1024); }, "null audio");
    expectThrowWithMessage<std::invalid_argument> ([&] { up.prepare (1.0e6, false); }, rateMessage);
    EXPECT_TRUE (sameBits (out, std::vector<float> (1024, -7.0f)));
    EXPECT_EQ (up.taps(), 59u);
    EXPECT_EQ (up.upFactor(), 2u);

    // The history was not touched either.
    std::vector<float> a (1024), b (1024);
    // The twin saw none of the failing calls. History starts as zeros, so any 0.5 that had leaked
    // in would change the first outputs.
    up.process (in.data(), 512, a.data(), 1024);
    twin.process (in.data(), 512, b.data(), 1024);
    EXPECT_TRUE (sameBits (a, b));
}

TEST (ReconstructionResampler, ImpulsePeaksTwentyNineInputSamplesLater)
{
    auto up = prepared (44100, true);
    std::vector<float> in (64, 0.0f), out (128, 0.0f);
    in[0] = 1.0f;
    up.process (in.data(), in.size(), out.data(), out.size());

    std::size_t peak = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] > out[peak])
            peak = i;
    // 58 = 2 * 29 + 0: after 29 further inputs the impulse meets tap 29, the centre of the phase 0
    // kernel.
    EXPECT_EQ (peak, 58u);

    // Output 2k + p reads kernel p at tap 58 - k, from the impulse's entry to its exit.
    for (std::size_t k = 0; k <= 58; ++k)
        for (std::size_t p = 0; p < 2; ++p)
            EXPECT_EQ (out[2 * k + p], up.kernels()[p][58 - k]) << "output " << 2 * k + p;
    for (std::size_t i = 118; i < out.size(); ++i)
        EXPECT_EQ (out[i], 0.0f) << i;
}

TEST (ReconstructionResampler, MatchesTheCircularSumBitForBitInAnyBlocking)
{
    for (double rate : { 8000.0, 44100.0, 96000.0, 384000.0 })
        for (bool up : { true, false })
            for (std::uint32_t seed : { 1u, 2u })
            {
                SCOPED_TRACE (::testing::Message() << rate << (up ? " up" : " down") << " seed " << seed);
                const auto signal = variedSignal (6000, seed, seed == 1 ? 1.0f : 3.0e4f);

                CircularReference reference (rate, up);
                const auto expected = reference.process (signal.data(), signal.size());

                auto fast = prepared (rate, up);
                std::vector<float> actual;
                std::size_t offset = 0;
                // The downsampler gets even blocks because odd ones round up: 3 + 3 samples give 2
                // + 2 outputs, but 6 together give 3. Blocks stop at 700, below the 1015 taps used
                // when downsampling to 384000 Hz, so those sums reach back across calls.
                for (auto n : randomBlocks (signal.size(), 700, seed + 10, ! up))
                {
                    std::vector<float> out (fast.outputCount (n));
                    EXPECT_EQ (fast.process (signal.data() + offset, n, out.data(), out.size()), out.size());
                    actual.insert (actual.end(), out.begin(), out.end());
                    offset += n;
                }
                EXPECT_EQ (firstDifference (actual, expected), expected.size());
            }
}

TEST (ReconstructionResampler, RoundTripDelaysFiftyEightSamplesAt44100)
{
    auto up = prepared (44100, true);
    auto down = prepared (44100, false);
    const std::size_t n = 2048;
    std::vector<float> in (n), twice (2 * n), back (n);
    for (std::size_t i = 0; i < n; ++i)
        in[i] = (float) (0.5 * std::sin (2.0 * M_PI * 1000.0 * (double) i / 44100.0));

    up.process (in.data(), n, twice.data(), twice.size());
    down.process (twice.data(), twice.size(), back.data(), back.size());

    // The upsampler accounts for 29 of the 58 samples and the downsampler for the other 29. The
    // start-up zeros have left both kernels after about 117 samples, so starting at 200 skips
    // them.
    for (std::size_t i = 200; i < n; ++i)
        ASSERT_NEAR (back[i], in[i - 58], 5e-3) << i; // passband ripple; a sample off would be 0.07
}

TEST (ReconstructionResampler, PrepareClearsTheHistory)
{
    auto up = prepared (48000, true);
    std::vector<float> loud (100, 0.9f), silence (100, 0.0f), out (200);
    up.process (loud.data(), loud.size(), out.data(), out.size());
    // The settings are unchanged on purpose: 100 loud samples fill all 64 taps, and a prepare that
    // skipped the reset would let them ring into the silence.
    up.prepare (48000, true);
    up.process (silence.data(), silence.size(), out.data(), out.size());
    EXPECT_TRUE (sameBits (out, std::vector<float> (200, 0.0f)));
}
