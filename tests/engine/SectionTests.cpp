// Each tone section alone, against the product's documented figures.
#include "engine/AttackSection.h"
#include "engine/Biquad.h"
#include "engine/BodySection.h"
#include "engine/DensitySection.h"
#include "engine/SheenSection.h"
#include "engine/TapeSection.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>

using namespace velvet;

namespace
{
constexpr double oversampledRate = 4.0 * 48000.0;

/** Feeds a steady input long enough for every follower and filter to settle; returns the last output. */
template <typename Section, typename Constants>
float settledOutput (Section& section, const Constants& constants, float input, int samples = 400000)
{
    float out = 0.0f;
    for (int i = 0; i < samples; ++i)
        out = section.process (input, constants);
    return out;
}

std::vector<float> noise (int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.2f, 1.2f);
    std::vector<float> v ((size_t) length);
    for (auto& s : v)
        s = dist (rng);
    return v;
}
} // namespace

TEST (ToneSections, AmountZeroIsIdentityAndFreezesState)
{
    // Warm every section up on noise, then run it at amount 0: the signal must
    // come out bit for bit and the state must not move.
    const auto warm = noise (2000, 1);
    const auto input = noise (2000, 2);
    const int n = (int) input.size();

    BodySection body;
    DensitySection density;
    SheenSection sheen;
    AttackSection attack;
    body.prepare (oversampledRate);
    density.prepare (oversampledRate);
    sheen.prepare (oversampledRate);
    attack.prepare (oversampledRate);

    auto buffer = warm;
    const std::vector<BodySection::Constants> bodyOn ((size_t) n, BodySection::constantsFor (0.7f));
    const std::vector<DensitySection::Constants> densityOn ((size_t) n, DensitySection::constantsFor (0.7f));
    const std::vector<SheenSection::Constants> sheenOn ((size_t) n, SheenSection::constantsFor (0.7f));
    const std::vector<AttackSection::Constants> attackOn ((size_t) n, AttackSection::constantsFor (0.7f));
    body.process (buffer.data(), bodyOn.data(), n);
    density.process (buffer.data(), densityOn.data(), n);
    const auto sheenWarmInput = buffer;
    sheen.process (buffer.data(), sheenOn.data(), n);
    attack.process (buffer.data(), warm.data(), attackOn.data(), n);

    const float bodyState = body.lowpassState(), densityState = density.lowpassState();
    const float fast = attack.fastEnvelope(), slow = attack.slowEnvelope(), level = attack.averageLevel();

    buffer = input;
    const std::vector<BodySection::Constants> bodyOff ((size_t) n, BodySection::constantsFor (0.0f));
    const std::vector<DensitySection::Constants> densityOff ((size_t) n, DensitySection::constantsFor (0.0f));
    const std::vector<TapeSection::Constants> tapeOff ((size_t) n, TapeSection::constantsFor (0.0f));
    const std::vector<SheenSection::Constants> sheenOff ((size_t) n, SheenSection::constantsFor (0.0f));
    const std::vector<AttackSection::Constants> attackOff ((size_t) n, AttackSection::constantsFor (0.0f));
    body.process (buffer.data(), bodyOff.data(), n);
    density.process (buffer.data(), densityOff.data(), n);
    TapeSection::process (buffer.data(), tapeOff.data(), n);
    sheen.process (buffer.data(), sheenOff.data(), n);
    attack.process (buffer.data(), input.data(), attackOff.data(), n);

    EXPECT_EQ (buffer, input);
    EXPECT_EQ (body.lowpassState(), bodyState);
    EXPECT_EQ (density.lowpassState(), densityState);
    EXPECT_EQ (attack.fastEnvelope(), fast);
    EXPECT_EQ (attack.slowEnvelope(), slow);
    EXPECT_EQ (attack.averageLevel(), level);

    // Sheen's filters were frozen too: the same input at amount 0.7 after the
    // frozen run gives what it gives right after the warm-up.
    SheenSection reference;
    reference.prepare (oversampledRate);
    auto again = sheenWarmInput;
    reference.process (again.data(), sheenOn.data(), n);
    const auto sc = SheenSection::constantsFor (0.7f);
    EXPECT_EQ (sheen.process (0.3f, sc), reference.process (0.3f, sc));
}

TEST (BodySection, SettledLowsAreSaturatedAndAdded)
{
    struct Case { float amount, input, expected; };
    for (auto c : { Case { 1.0f, 0.2f, 0.4578f }, Case { 0.5f, 0.2f, 0.3141f } })
    {
        BodySection body;
        body.prepare (oversampledRate);
        EXPECT_NEAR (settledOutput (body, BodySection::constantsFor (c.amount), c.input), c.expected, 1e-4f) << "amount " << c.amount;
    }
}

TEST (DensitySection, SteadyInputs)
{
    // D = 0.3 has a high-band weight of 0.12 L: on a steady 0.1 the shaped
    // sample sits above the low-passed input, which gives 0.11805.
    struct Case { float amount, input, expected; };
    for (auto c : { Case { 1.0f, 0.5f, 0.6770f }, Case { 1.0f, 0.1f, 0.1587f }, Case { 1.0f, 1.0f, 0.9383f },
                    Case { 0.3f, 0.1f, 0.11805f } })
    {
        DensitySection density;
        density.prepare (oversampledRate);
        EXPECT_NEAR (settledOutput (density, DensitySection::constantsFor (c.amount), c.input), c.expected, 1e-4f)
            << "amount " << c.amount << ", input " << c.input;
    }
}

TEST (DensitySection, LiftStartsAbove036AndTrimAbove04)
{
    struct Case { float amount; bool lifts; bool trims; };
    for (auto c : { Case { 0.2f, false, false }, Case { 0.36f, false, false }, Case { 0.38f, true, false },
                    Case { 0.4f, true, false }, Case { 0.45f, true, true }, Case { 1.0f, true, true } })
    {
        const auto k = DensitySection::constantsFor (c.amount);
        EXPECT_EQ (k.liftWeight > 0.0f, c.lifts) << "amount " << c.amount;
        EXPECT_EQ (k.trim < 1.0f, c.trims) << "amount " << c.amount;
    }
    EXPECT_NEAR (DensitySection::constantsFor (1.0f).trim, 0.6516f, 1e-4f);
    EXPECT_NEAR (DensitySection::constantsFor (1.0f).drive, 1.0422f, 1e-4f);
    EXPECT_NEAR (DensitySection::constantsFor (0.3f).drive, 0.2185f, 1e-4f);
}

TEST (TapeSection, Curve)
{
    struct Case { float amount, input, expected; };
    for (auto c : { Case { 0.5f, 0.5f, 0.5796f }, Case { 0.5f, 1.0f, 0.9348f },
                    Case { 1.0f, 0.5f, 0.6062f }, Case { 1.0f, 1.0f, 0.7923f }, Case { 1.0f, -1.0f, -0.7923f } })
        EXPECT_NEAR (TapeSection::process (c.input, TapeSection::constantsFor (c.amount)), c.expected, 1e-4f)
            << "amount " << c.amount << ", input " << c.input;

    EXPECT_NEAR (TapeSection::process (0.01f, TapeSection::constantsFor (0.5f)) / 0.01f, 1.305f, 1e-3f);

    // Continuous at 0: a tiny amount is almost the identity.
    for (float x : { -1.5f, -0.3f, 0.2f, 0.9f })
        EXPECT_NEAR (TapeSection::process (x, TapeSection::constantsFor (1e-5f)), x, 1e-4f) << "input " << x;
}

TEST (SheenSection, WeightsFollowTheAmount)
{
    struct Case { float amount, saturated, direct, band; };
    for (auto c : { Case { 0.1f, 0.0993f, 0.936f, 0.043f }, Case { 0.3f, 0.3177f, 0.92f, 0.129f },
                    Case { 0.5f, 0.5145f, 0.92f, 0.153f }, Case { 1.0f, 0.954f, 0.92f, 0.213f } })
    {
        const auto k = SheenSection::constantsFor (c.amount);
        EXPECT_NEAR (k.saturatedWeight, c.saturated, 1e-4f) << "amount " << c.amount;
        EXPECT_NEAR (k.directWeight, c.direct, 1e-6f) << "amount " << c.amount;
        EXPECT_NEAR (k.bandWeight, c.band, 1e-6f) << "amount " << c.amount;
    }
}

TEST (SheenSection, SteadyInputLeavesOnlyTheDirectPart)
{
    struct Case { float amount, input, expected; };
    for (auto c : { Case { 0.1f, 0.5f, 0.936f * 0.5f }, Case { 0.5f, 0.5f, 0.92f * 0.5f }, Case { 1.0f, -0.25f, -0.92f * 0.25f } })
    {
        SheenSection sheen;
        sheen.prepare (oversampledRate);
        EXPECT_NEAR (settledOutput (sheen, SheenSection::constantsFor (c.amount), c.input, 20000), c.expected, 1e-5f)
            << "amount " << c.amount;
    }
}

TEST (AttackSection, WorkedExamples)
{
    struct Case { float amount, ratio, inputLevel, averageLevel, expectedGain; };
    for (auto c : { Case { 0.5f, 0.0f, 0.2f, 0.2f, 1.008f }, Case { 0.5f, 0.0f, 0.5f, 0.3f, 1.1866f },
                    Case { 1.0f, 1.2f, 0.45f, 0.02f, 2.1855f }, Case { 0.6f, 1.2f, 0.25f, 0.1f, 2.1671f } })
        EXPECT_NEAR (AttackSection::gain (AttackSection::constantsFor (c.amount), c.ratio, c.inputLevel, c.averageLevel), c.expectedGain, 1e-4f)
            << "amount " << c.amount << ", ax " << c.inputLevel << ", U " << c.averageLevel;

    const auto full = AttackSection::constantsFor (1.0f);
    EXPECT_FLOAT_EQ (full.loudBlend, 1.0f);
    EXPECT_FLOAT_EQ (full.spread, 1.0f);
    EXPECT_NEAR (full.snapWeight, 0.58f, 1e-6f);
    EXPECT_NEAR (full.attackBlend, 0.189f, 1e-6f);
    EXPECT_NEAR (full.softLimit, 0.82f, 1e-6f);
}

TEST (AttackSection, SteadyQuietSignalGetsOnlyTheSmallBaseBoost)
{
    // Once both envelopes agree (M = 0), a signal at or below 0.3 is raised by 1.6 % of P.
    for (float amount : { 0.1f, 0.5f, 0.8f, 1.0f })
    {
        AttackSection attack;
        attack.prepare (oversampledRate);
        const auto k = AttackSection::constantsFor (amount);
        float out = 0.0f;
        for (int i = 0; i < 300000; ++i)
            out = attack.process (0.2f, 0.2f, k);
        // The float envelopes stop a hair apart (M about 2e-4), hence the tolerance.
        EXPECT_NEAR (out / 0.2f, 1.0f + 0.016f * amount, 5e-4f) << "amount " << amount;
    }
}

TEST (AttackSection, OnlyBoosts)
{
    // Bursts of noise with silent gaps: the gain is never below 1.
    AttackSection attack;
    attack.prepare (oversampledRate);
    const auto input = noise (100000, 3);
    for (float amount : { 0.05f, 0.3f, 0.6f, 1.0f })
    {
        const auto k = AttackSection::constantsFor (amount);
        for (size_t i = 0; i < input.size(); ++i)
        {
            const float y = (i / 5000) % 2 == 0 ? input[i] : 0.01f * input[i];
            const float out = attack.process (y, 0.8f * y, k);
            ASSERT_GE (std::abs (out), std::abs (y)) << "amount " << amount << ", sample " << i;
        }
    }
}

TEST (Biquad, MatchesTheFrameworkFilterBitForBit)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const auto input = noise (20000, 4);
    for (double rate : { 4.0 * 44100.0, 4.0 * 96000.0 })
        for (const auto& design : { Coefficients::makeBandPass (rate, 410.0f, 1.35f), Coefficients::makeHighPass (rate, 5200.0f),
                                    Coefficients::makeBandPass (rate, 3300.0f, 0.85f) })
        {
            juce::dsp::IIR::Filter<float> reference (design);
            reference.reset();
            Biquad biquad;
            biquad.setCoefficients (*design);
            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_EQ (biquad.processSample (input[i]), reference.processSample (input[i])) << "rate " << rate << ", sample " << i;
        }
}
