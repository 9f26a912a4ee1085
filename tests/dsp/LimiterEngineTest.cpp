/*
 * Drives the limiter engine directly with short signals and checks its slots, coefficients, gain,
 * meter and refusals against worked numbers. A slot write stores a clamped value and marks the
 * coefficients dirty; prepare, reset or the next process call derives them anew, so a test reads
 * coefficients after one of these. The envelope carries over from block to block, while the meter
 * holds the lowest gain until resetMeters. Thresholds, ceilings and trims are written in
 * hundredths of a decibel, so -600 means -6 dB.
 */
#include "dsp/LimiterEngine.h"
#include "ExpectThrow.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using velvet::LimiterEngine;
using namespace velvet::testing;

namespace
{
constexpr const char* rateMessage = "supported reconstruction rates: 8000..384000 Hz";

/** An engine prepared the way the processor prepares it, plus extra slot writes. */
struct EngineFixture : ::testing::Test
{
    LimiterEngine engine;

    // The two slots are written after engine.prepare, so the coefficients are dirty again when
    // this returns, though those derived from earlier slot writes can already be read.
    void prepare (double rate, int channels, std::size_t maxFrames)
    {
        engine.prepare (rate, channels, maxFrames);
        engine.setParameter (LimiterEngine::reconstruction, 0);
        engine.setParameter (LimiterEngine::ditherOff, 1);
    }

    /** Runs a constant mono input for `frames` frames in blocks; returns the last block. */
    std::vector<float> runConstant (float level, std::size_t frames, std::size_t block = 512)
    {
        // The last block may be short: 100000 frames in blocks of 512 leave 160. Neither the
        // envelope nor the meter is reset, so successive calls continue one long signal. The block
        // must not exceed the prepared maximum.
        std::vector<float> x;
        for (std::size_t done = 0; done < frames; done += block)
        {
            x.assign (std::min (block, frames - done) * engine.channels(), level);
            engine.process (x.data(), x.size() / engine.channels());
        }
        return x;
    }
};

/** Processes an interleaved signal in the given blocks; returns output and the lowest minGain seen. */
std::pair<std::vector<float>, float> processInBlocks (LimiterEngine& engine, std::vector<float> x, const std::vector<std::size_t>& blocks)
{
    // The blocks must add up to no more than the signal holds. The meter is reset before each
    // block and the minimum kept here, so the result does not depend on where the signal is cut.
    const std::size_t nch = engine.channels();
    std::size_t frame = 0;
    float lowest = 1.0f;
    for (auto n : blocks)
    {
        engine.resetMeters();
        engine.process (x.data() + frame * nch, n);
        lowest = std::min (lowest, engine.minGain());
        frame += n;
    }
    return { x, lowest };
}
} // namespace

TEST (LimiterEngine, ConstructedWithDefaultSlotsAndNotPrepared)
{
    LimiterEngine engine;
    const int defaults[] = { -200, -200, 100, 0, 0, 1, 0, 0, 1, 0 };
    for (std::size_t s = 0; s < LimiterEngine::numSlots; ++s)
        EXPECT_EQ (engine.getParameter (s), defaults[s]) << "slot " << s;

    EXPECT_FALSE (engine.isPrepared());
    EXPECT_EQ (engine.minGain(), 1.0f);
    EXPECT_EQ (engine.sampleRate(), 44100.0);
    EXPECT_EQ (engine.channels(), 1u);

    float sample = 0.5f;
    expectThrowWithMessage<std::logic_error> ([&] { engine.process (&sample, 1); }, "prepare must be called");
    // An empty block is refused too: the check for preparation comes before the one that lets zero
    // frames pass once the engine is prepared.
    expectThrowWithMessage<std::logic_error> ([&] { engine.process (nullptr, 0); }, "prepare must be called");
    EXPECT_EQ (sample, 0.5f);

    // reset works unprepared and computes the coefficients for 44100 Hz.
    engine.reset();
    EXPECT_NEAR (engine.coefficients().riseCoeff, 2.8098546e-05, 1e-12);
    EXPECT_FALSE (engine.coefficientsAreDirty());
}

TEST (LimiterEngine, SlotsClampIntoTheirRanges)
{
    // Values out of range are stored at the nearer limit, down to the smallest int, which must not
    // wrap on the way. A slot number out of range is an error instead, for reading as well as
    // writing.
    struct Case { std::size_t slot; int value, stored; };
    const Case cases[] = {
        { 0, -5000, -3000 }, { 0, 7, 0 },        { 0, -1234, -1234 }, { 1, -3001, -3000 },
        { 2, 0, 1 },         { 2, 200000, 100000 }, { 3, 1, 0 },      { 4, -9999, -3000 },
        { 5, 2, 1 },         { 6, 100, 0 },       { 7, -1, 0 },       { 7, 5, 1 },
        { 8, -3, 0 },        { 9, 12, 11 },       { 9, std::numeric_limits<int>::min(), 0 },
    };

    LimiterEngine engine;
    for (const auto& c : cases)
    {
        engine.setParameter (c.slot, c.value);
        EXPECT_EQ (engine.getParameter (c.slot), c.stored) << "slot " << c.slot << " value " << c.value;
    }

    expectThrowWithMessage<std::out_of_range> ([&] { engine.setParameter (10, 0); }, "parameter ID");
    expectThrowWithMessage<std::out_of_range> ([&] { engine.getParameter (10); }, "parameter ID");
}

TEST (LimiterEngine, DefaultCoefficientsAt44100)
{
    LimiterEngine engine;
    engine.prepare (44100, 2, 512);
    const auto& c = engine.coefficients();
    // -200 is -2 dB, an amplitude of 10^-0.1. Its square is 10^-0.2 = 0.6309573 and its cube
    // 10^-0.3, which is -6 dB and the middle of the knee. limitScale is the square raised to the
    // power 0.98.
    EXPECT_NEAR (c.thresholdSquared, 0.6309573, 1e-7);
    EXPECT_NEAR (c.limitScale, 0.6367955, 1e-7);
    EXPECT_NEAR (c.makeup, 1.1220185, 1e-7);
    EXPECT_EQ (c.ceilingGain, 1.0f);
    EXPECT_NEAR (c.riseCoeff, 2.8098546e-05, 1e-12);
    EXPECT_NEAR (c.thresholdCubed, std::pow (10.0, -0.3), 1e-12);
    EXPECT_NEAR (20.0 * std::log10 (c.kneeLow), -11.0, 1e-9);  // 5 dB either side of -6 dB
    EXPECT_NEAR (20.0 * std::log10 (c.kneeHigh), -1.0, 1e-9);
    EXPECT_EQ (c.trimGain[0], 1.0);
    EXPECT_FALSE (engine.coefficientsAreDirty());
}

TEST (LimiterEngine, CoefficientsForLowThresholdAndCeilingAt48000)
{
    LimiterEngine engine;
    // Slots may be written before prepare, which keeps them and derives the coefficients from
    // them. The make-up does not follow the threshold all the way: 1.3335214 applied twice is 5 dB
    // for a threshold of -6 dB.
    engine.setParameter (LimiterEngine::threshold, -600);
    engine.setParameter (LimiterEngine::ceiling, -100);
    engine.prepare (48000, 2, 512);
    const auto& c = engine.coefficients();
    EXPECT_NEAR (c.thresholdSquared, 0.2511886, 1e-7);
    EXPECT_NEAR (c.makeup, 1.3335214, 1e-7);
    EXPECT_NEAR (c.ceilingGain, 0.8912509f, 1e-7f);
}

TEST (LimiterEngine, ReleaseSetsTheRiseCoefficient)
{
    struct Case { int release; double riseCoeff, tolerance; };
    const Case cases[] = { { 1, 7.486985e-04, 1e-10 }, { 10, 5.569688e-04, 1e-10 }, { 100, 2.8098546e-05, 1e-12 }, { 1000, 0.0, 1e-15 } };

    LimiterEngine engine;
    engine.prepare (44100, 1, 64);
    for (const auto& c : cases)
    {
        engine.setParameter (LimiterEngine::release, c.release);
        // Without reset the coefficient would still belong to the previous release, as a slot
        // write alone derives nothing. A longer release gives a smaller coefficient, down to zero
        // at 1000.
        engine.reset();
        EXPECT_NEAR (engine.coefficients().riseCoeff, c.riseCoeff, c.tolerance) << "release " << c.release;
        EXPECT_LE (engine.coefficients().riseCoeffOversampled, engine.coefficients().riseCoeff);
    }
}

TEST_F (EngineFixture, HalfScaleStaysBelowThresholdAndGetsDoubleMakeup)
{
    prepare (44100, 1, 512);
    // The envelope rises towards the input level, here 0.5, and so cannot reach the 0.631 it is
    // compared with. The gain stays 1 and the make-up is applied twice: 0.5 x 1.1220185 x
    // 1.1220185 = 0.6294627.
    const auto last = runConstant (0.5f, 100000);
    for (float v : last)
        ASSERT_NEAR (v, 0.6294627f, 1e-7f);
    EXPECT_EQ (engine.minGain(), 1.0f);
    EXPECT_LT (engine.envelope(), engine.coefficients().thresholdSquared);
}

TEST_F (EngineFixture, LoudInputHitsTheCeilingThenTheDetector)
{
    prepare (44100, 1, 512);
    engine.reset();

    // Blocks of 25 frames fix the crossing to within 25. The envelope follows 0.9 x (1 - exp (-n x
    // 2.81e-5)), which reaches 0.631 when n x 2.81e-5 is about 1.2075, near frame 42975.
    std::size_t frame = 0, crossing = 0;
    for (; frame < 60000; frame += 25)
    {
        std::vector<float> x (25, 0.9f);
        engine.process (x.data(), x.size());
        if (frame == 0)
        {
            // The detector has barely moved, so 0.9 x 1.2589 = 1.133 is cut to 1 by the ceiling.
            // The meter counts that cut as gain: 1 / 1.133 = 0.8826.
            for (float v : x)
                EXPECT_EQ (v, 1.0f);
            EXPECT_NEAR (engine.minGain(), 0.8825869f, 1e-7f);
        }
        if (crossing == 0 && engine.envelope() > engine.coefficients().thresholdSquared)
            crossing = frame + 25;
    }
    EXPECT_NEAR ((double) crossing, 42975.0, 25.0);

    // Settles towards (thresholdSquared / 0.9)^0.98 x 0.9 x makeup^2, below the ceiling.
    const auto last = runConstant (0.9f, 400000);
    // 400000 frames at 2.81e-5 are over eleven time constants, so the envelope is practically 0.9.
    // The gain is (0.6309573 / 0.9)^0.98 = 0.706, and the output 0.706 x 0.9 x 1.2589, about 0.80.
    const double settledGain = std::pow (engine.coefficients().thresholdSquared / 0.9, 0.98);
    EXPECT_NEAR (settledGain, 0.7060612, 1e-6);
    EXPECT_NEAR (last.back(), settledGain * 0.9 * 1.1220185 * 1.1220185, 2e-3);
    EXPECT_LT (last.back(), 1.0f);
    // The meter would otherwise report the lowest gain since the start rather than that of the
    // settled stretch.
    engine.resetMeters();
    runConstant (0.9f, 1000);
    EXPECT_NEAR (engine.minGain(), settledGain, 2e-3);
}

TEST_F (EngineFixture, CeilingClipsBothSignsAndCountsInTheMeter)
{
    // Written before prepare, so that the ceiling gain read two lines on is already that of -6 dB,
    // about 0.501.
    engine.setParameter (LimiterEngine::ceiling, -600);
    prepare (48000, 2, 64);
    const float ceiling = engine.coefficients().ceilingGain;
    std::vector<float> x = { 0.9f, -0.9f, -0.01f, 0.01f };
    engine.process (x.data(), 2);
    EXPECT_EQ (x[0], ceiling);
    EXPECT_EQ (x[1], -ceiling);
    // The quiet second frame passes under the ceiling, so clipping the first one has no effect on
    // it.
    EXPECT_LT (std::abs (x[2]), ceiling);
    const double makeup = engine.coefficients().makeup;
    EXPECT_NEAR (engine.minGain(), ceiling / (0.9 * makeup * makeup), 1e-6);
}

TEST_F (EngineFixture, PrepareRefusalsKeepThePreviousPreparation)
{
    prepare (48000, 2, 256);
    // Leaves the coefficients dirty on purpose: a refused prepare must neither derive them nor
    // clear the mark, as checked below.
    engine.setParameter (LimiterEngine::threshold, -900);

    expectThrowWithMessage<std::invalid_argument> ([&] { engine.prepare (44100, 3, 512); }, "channels");
    expectThrowWithMessage<std::invalid_argument> ([&] { engine.prepare (44100, 0, 512); }, "channels");
    expectThrowWithMessage<std::invalid_argument> ([&] { engine.prepare (44100, 2, 0); }, "maximum frames");
    expectThrowWithMessage<std::invalid_argument> ([&] { engine.prepare (44100, 2, 1048577); }, "maximum frames");
    expectThrowWithMessage<std::invalid_argument> ([&] { engine.prepare (7999, 2, 512); }, rateMessage);
    // NaN compares false with both limits, so a range check that looks only for values outside
    // them would let it through.
    expectThrowWithMessage<std::invalid_argument> ([&] { engine.prepare (std::nan (""), 2, 512); }, rateMessage);

    EXPECT_EQ (engine.sampleRate(), 48000.0);
    EXPECT_EQ (engine.channels(), 2u);
    EXPECT_EQ (engine.maxFrames(), 256u);
    EXPECT_EQ (engine.getParameter (LimiterEngine::threshold), -900);
    EXPECT_TRUE (engine.coefficientsAreDirty());

    // 512 samples are 256 stereo frames, the old maximum, which is still accepted. This call
    // derives the coefficients of the threshold written before the refusals.
    std::vector<float> x (512, 0.5f);
    EXPECT_NO_THROW (engine.process (x.data(), 256));
    EXPECT_NEAR (engine.coefficients().thresholdSquared, std::pow (10.0, -0.9), 1e-12);
}

TEST_F (EngineFixture, ProcessRefusalsLeaveBufferAndStateUntouched)
{
    prepare (44100, 2, 128);
    // The twin gets the same good blocks but none of the refused ones. Equal bits at the end show
    // that the refusals left no trace, even in state that has no getter.
    LimiterEngine twin;
    twin.prepare (44100, 2, 128);
    twin.setParameter (LimiterEngine::reconstruction, 0);
    twin.setParameter (LimiterEngine::ditherOff, 1);

    const auto warmUp = variedSignal (256, 3);
    auto a = warmUp, b = warmUp;
    engine.process (a.data(), 128);
    twin.process (b.data(), 128);
    const float meter = engine.minGain();

    EXPECT_NO_THROW (engine.process (nullptr, 0));
    expectThrowWithMessage<std::invalid_argument> ([&] { engine.process (nullptr, 4); }, "null audio");

    std::vector<float> big (2 * 129, 0.99f);
    expectThrowWithMessage<std::length_error> ([&] { engine.process (big.data(), 129); }, "audio block exceeds prepared capacity");
    EXPECT_TRUE (sameBits (big, std::vector<float> (2 * 129, 0.99f)));

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        for (std::size_t where : { std::size_t (0), std::size_t (77), std::size_t (255) })
        {
            // Bad values are put at the first, a middle and the last sample. With the last one,
            // the block comes back unchanged only if it was scanned whole before any sample was
            // written.
            auto block = variedSignal (256, 4);
            block[where] = bad;
            const auto before = block;
            expectThrowWithMessage<std::invalid_argument> ([&] { engine.process (block.data(), 128); }, "finite audio required");
            EXPECT_TRUE (sameBits (block, before)) << where;
        }

    EXPECT_EQ (engine.minGain(), meter);
    auto c = variedSignal (256, 8), d = c;
    engine.process (c.data(), 128);
    twin.process (d.data(), 128);
    EXPECT_TRUE (sameBits (c, d));
}

TEST_F (EngineFixture, SlotWritesKeepTheEnvelopesUnlessTheDetectorModeChanges)
{
    struct Case { std::size_t slot; int value; bool restarts; };
    const Case cases[] = {
        { LimiterEngine::threshold, -200, false },     // same value written again
        { LimiterEngine::threshold, -900, false },
        { LimiterEngine::release, 100, false },
        { LimiterEngine::release, 400, false },
        { LimiterEngine::trimLeft, -300, false },
        { LimiterEngine::ceiling, -100, false },
        { LimiterEngine::ditherOff, 1, false },
        { LimiterEngine::reconstruction, 0, false },   // mode unchanged
        { LimiterEngine::reconstruction, 1, true },    // plain to oversampled
    };

    for (const auto& c : cases)
    {
        // Put back at the end of the round, so that each case starts from the same slots. The
        // fixture's prepare clears the envelope in between.
        const int before = engine.getParameter (c.slot);
        prepare (44100, 1, 512);
        runConstant (0.5f, 5000);
        // 5000 frames of 0.5 raise the envelope to about 0.066. The check keeps the comparisons
        // below from passing on an envelope that was zero anyway.
        const double risen = engine.envelope();
        ASSERT_GT (risen, 0.01);

        engine.setParameter (c.slot, c.value);
        // Writing the value a slot already holds marks the coefficients dirty as well.
        EXPECT_TRUE (engine.coefficientsAreDirty()) << "slot " << c.slot;

        // One silent sample lets the envelope fall by a single step, whose factor, 0.99982, is the
        // same whatever threshold or release was written. An exact product therefore proves that
        // the envelope carried on.
        float silence = 0.0f;
        engine.process (&silence, 1);
        EXPECT_FALSE (engine.coefficientsAreDirty());
        if (c.restarts)
            EXPECT_EQ (engine.envelope(), 0.0) << "slot " << c.slot << " value " << c.value;
        else
            EXPECT_EQ (engine.envelope(), risen * 0.9998158235439828) << "slot " << c.slot << " value " << c.value;

        engine.setParameter (c.slot, before);
    }
}

TEST_F (EngineFixture, SwitchingTheDetectorModeBackRestartsToo)
{
    prepare (44100, 1, 512);
    engine.setParameter (LimiterEngine::reconstruction, 1);
    runConstant (0.5f, 5000);
    ASSERT_GT (engine.oversampledEnvelope(), 0.0);

    engine.setParameter (LimiterEngine::reconstruction, 0);
    // Both envelopes are already zero before any further audio is processed: the write itself
    // restarts the detector.
    EXPECT_EQ (engine.envelope(), 0.0);
    EXPECT_EQ (engine.oversampledEnvelope(), 0.0);
}

TEST_F (EngineFixture, TrimsActPerChannelAndMonoUsesOnlyTheLeftTrim)
{
    // Quiet input: gain 1, so output = input x trim x makeup x makeup.
    const float in = 0.1f;
    // The make-up of the default threshold, 10^0.05, and below it a trim of -6 dB, 10^-0.3 =
    // 0.501. An input of 0.1 thus gives about 0.126 on the left and 0.063 on the right.
    const double makeup = std::pow (10.0, 200 * 0.01 * 0.025);
    const double minus6 = std::pow (10.0, -600 * 0.0005);

    prepare (44100, 2, 16);
    engine.setParameter (LimiterEngine::trimRight, -600);
    std::vector<float> stereo = { in, in };
    engine.process (stereo.data(), 1);
    EXPECT_NEAR (stereo[0], in * makeup * makeup, 1e-6);
    EXPECT_NEAR (stereo[1], in * minus6 * makeup * makeup, 1e-6);

    // Prepare keeps the slots, so the right trim is still -6 dB here, and the mono output must not
    // show it.
    prepare (44100, 1, 16);
    float mono = in;
    engine.process (&mono, 1);
    EXPECT_NEAR (mono, in * makeup * makeup, 1e-6);

    engine.setParameter (LimiterEngine::trimLeft, -600);
    mono = in;
    engine.process (&mono, 1);
    EXPECT_NEAR (mono, in * minus6 * makeup * makeup, 1e-6);
}

TEST_F (EngineFixture, MonoMeterIgnoresTheSecondChannel)
{
    prepare (44100, 1, 16);
    // 0.95 x 1.2589 = 1.196, cut to 1, is a gain of 0.836.
    float x = 0.95f; // clipped: its gain shows in the meter
    engine.process (&x, 1);
    const float clipped = engine.minGain();
    EXPECT_LT (clipped, 0.85f);
    engine.resetMeters();
    EXPECT_EQ (engine.minGain(), 1.0f);
    x = 0.1f;
    engine.process (&x, 1);
    EXPECT_EQ (engine.minGain(), 1.0f);
}

TEST (LimiterEngine, BlockingDoesNotChangeTheResult)
{
    struct Case { int channels; int reconstruction; int dither; };
    const Case cases[] = { { 1, 0, 1 }, { 2, 0, 1 }, { 1, 1, 1 }, { 2, 1, 1 }, { 2, 0, 0 }, { 1, 1, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.channels << " channels, reconstruction " << c.reconstruction << ", dither off " << c.dither);
        const std::size_t frames = 20000;
        const auto signal = variedSignal (frames * (std::size_t) c.channels, 11, 1.4f);

        // Each run starts a new engine, so the two differ in nothing but the block lengths. In the
        // cases with dither on, the noise must therefore depend on the sample's place in the
        // signal and not on the block.
        auto run = [&] (const std::vector<std::size_t>& blocks)
        {
            LimiterEngine engine;
            engine.setParameter (LimiterEngine::threshold, -1000);
            engine.setParameter (LimiterEngine::release, 5);
            engine.setParameter (LimiterEngine::trimRight, -150);
            engine.setParameter (LimiterEngine::ceiling, -30);
            engine.prepare (48000, c.channels, 4096);
            engine.setParameter (LimiterEngine::reconstruction, c.reconstruction);
            engine.setParameter (LimiterEngine::ditherOff, c.dither);
            return processInBlocks (engine, signal, blocks);
        };

        const auto whole = run (randomBlocks (frames, 4096, 1));
        const auto pieces = run (randomBlocks (frames, 700, 2));
        // firstDifference returns the length of the signal when nothing differs.
        EXPECT_EQ (firstDifference (pieces.first, whole.first), whole.first.size());
        EXPECT_EQ (pieces.second, whole.second);
        EXPECT_LT (whole.second, 0.5f); // the detector really worked
    }
}

TEST_F (EngineFixture, OversampledModeDelaysByTheResamplers)
{
    prepare (44100, 1, 4096);
    engine.setParameter (LimiterEngine::reconstruction, 1);
    std::vector<float> x (4096);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (0.1 * std::sin (2.0 * M_PI * 1000.0 * (double) i / 44100.0));
    // The two resamplers delay the signal by 58 frames together. Until then the output is close to
    // silence, and frames up to 200 are left unchecked while the filters settle.
    auto y = x;
    engine.process (y.data(), y.size());

    const double makeup = engine.coefficients().makeup;
    for (std::size_t i = 0; i < 58; ++i)
        EXPECT_LT (std::abs (y[i]), 0.01f) << i;
    for (std::size_t i = 200; i < x.size(); ++i)
        ASSERT_NEAR (y[i], x[i - 58] * makeup * makeup, 2e-3) << i; // a sample off would be 0.018
    EXPECT_EQ (engine.minGain(), 1.0f);
}

TEST_F (EngineFixture, OutputNeverExceedsTheCeiling)
{
    struct Case { int reconstruction, ditherOff, ceiling; };
    for (auto c : { Case { 0, 1, 0 }, Case { 1, 1, 0 }, Case { 0, 0, 0 }, Case { 1, 0, 0 }, Case { 1, 1, -300 } })
    {
        SCOPED_TRACE (::testing::Message() << "reconstruction " << c.reconstruction << " dither off " << c.ditherOff);
        engine.setParameter (LimiterEngine::ceiling, c.ceiling);
        prepare (44100, 2, 1000);
        engine.setParameter (LimiterEngine::reconstruction, c.reconstruction);
        engine.setParameter (LimiterEngine::ditherOff, c.ditherOff);
        // Dither is added after the ceiling and could pass the ceiling gain, so with it on the
        // bound is full scale.
        const float limit = c.ditherOff == 0 ? 1.0f : engine.coefficients().ceilingGain;

        // 20000 samples are ten blocks of 1000 stereo frames. The two extremes share one frame in
        // the third block, so the rest shows the recovery. The make-up would lift 3.0e38 beyond
        // the largest float, about 3.4e38.
        auto x = variedSignal (20000, 21, 2.0f);
        x[5000] = 1.0e38f; // loud but finite: must not poison the resamplers
        x[5001] = -3.0e38f;
        for (std::size_t f = 0; f < 10000; f += 1000)
            engine.process (x.data() + 2 * f, 1000);
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (x[i])) << i;
            ASSERT_LE (std::abs (x[i]), limit) << i;
        }
    }
}

TEST_F (EngineFixture, DitherActsAfterTheCeiling)
{
    prepare (44100, 2, 512);
    LimiterEngine plain;
    // This engine stays on its default slots, which leave dither off, so the two differ in the
    // dither alone.
    plain.prepare (44100, 2, 512);

    engine.setParameter (LimiterEngine::ditherOff, 0);
    auto dithered = variedSignal (1024, 31, 0.3f), undithered = dithered;
    engine.process (dithered.data(), 512);
    plain.process (undithered.data(), 512);

    EXPECT_FALSE (sameBits (dithered, undithered));
    // Four steps of 1/65536, about 0.00006, bound the noise: the signal underneath has to be the
    // same.
    for (std::size_t i = 0; i < dithered.size(); ++i)
        ASSERT_NEAR (dithered[i], undithered[i], 4.0 / 65536.0) << i;
}

TEST_F (EngineFixture, PrepareKeepsSlotsAndClearsState)
{
    engine.setParameter (LimiterEngine::threshold, -1500);
    engine.setParameter (LimiterEngine::release, 7);
    prepare (44100, 2, 256);
    // The block length is given because the default of 512 would exceed the 256 frames prepared
    // and be refused.
    runConstant (0.9f, 2000, 256);
    ASSERT_GT (engine.envelope(), 0.0);
    ASSERT_LT (engine.minGain(), 1.0f);

    // Rate, channels and block size all change at once; the two checks before this make sure there
    // is an envelope and a meter reading to clear.
    prepare (96000, 1, 128);
    EXPECT_EQ (engine.getParameter (LimiterEngine::threshold), -1500);
    EXPECT_EQ (engine.getParameter (LimiterEngine::release), 7);
    EXPECT_EQ (engine.envelope(), 0.0);
    EXPECT_EQ (engine.oversampledEnvelope(), 0.0);
    EXPECT_EQ (engine.minGain(), 1.0f);
    EXPECT_EQ (engine.sampleRate(), 96000.0);
    EXPECT_EQ (engine.maxFrames(), 128u);
}
