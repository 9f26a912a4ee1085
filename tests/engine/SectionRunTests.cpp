// The sections' run paths (a channel at a time, or both channels of a stereo
// pair together) must give exactly the bits of the plain per-sample step, over
// varied signals and amounts that glide, stand still and cross the gate at 0.
#include "engine/AttackSection.h"
#include "engine/BodySection.h"
#include "engine/DensitySection.h"
#include "engine/SheenSection.h"
#include "engine/TapeSection.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace velvet;

namespace
{
// Samples per test signal. It has to stay well above 4500, the last breakpoint in amounts(), so
// that the jumping stretches at the end are reached: 6000 leaves five of 300 samples each.
constexpr int length = 6000;

/** Noise bursts, a loud passage over full scale, near-silence and true silence, different per seed. */
std::vector<float> signal (unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        // The silence from 2500 to 2999 overlaps the end of the closed gate and the start of the
        // glide back up at 2600, so sections also restart on zero input. From 3000 on the level
        // flips every 200 samples: 3000 / 200 = 15 is odd and gives 0.05, 3200 gives 0.9.
        const float level = i < 1000 ? 0.3f : i < 2000 ? 1.6f : i < 2500 ? 1e-4f : i < 3000 ? 0.0f : (i / 200) % 2 == 0 ? 0.9f : 0.05f;
        v[(size_t) i] = level * dist (rng) + (i > 4000 ? 0.2f * std::sin ((float) i * 0.01f) : 0.0f);
    }
    return v;
}

/** Amounts that stand, glide down through 0 to below it, stay off, glide back up and jump. */
std::vector<float> amounts (float top)
{
    std::vector<float> v ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        // With top = 1, sample 1150 gives 1 - 350 / 700 = 0.5, sample 1500 exactly 0 and sample
        // 1799 about -0.43, so the gate meets negative amounts as well as zero. From 4500 the
        // amount steps every 300 samples without a ramp, starting at half of top because 4500 /
        // 300 = 15 is odd.
        float a = top;
        if (i >= 800 && i < 1800)
            a = top * (1.0f - (float) (i - 800) / 700.0f); // reaches 0 at 1500, then below
        else if (i >= 1800 && i < 2600)
            a = 0.0f;
        else if (i >= 2600 && i < 3600)
            a = top * (float) (i - 2600) / 1000.0f;
        else if (i >= 4500)
            a = (i / 300) % 2 == 0 ? top : 0.5f * top;
        v[(size_t) i] = a;
    }
    return v;
}

// One set of constants per sample, in order, so that c[j] belongs to sample j. Constants cannot be
// deduced from the arguments and has to be named by the caller.
template <typename Constants, typename Make>
std::vector<Constants> constantsOver (const std::vector<float>& amountCurve, Make make)
{
    std::vector<Constants> c;
    for (float a : amountCurve)
        c.push_back (make (a));
    return c;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    // Comparing bytes is stricter than comparing floats: 0.0f and -0.0f count as different, and a
    // NaN matches only the same NaN bits. The size test comes first so that memcmp never reads
    // past the shorter vector.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

/** A stateful section's stereo and mono run paths against its per-sample step
    over the same signals and amounts; stateOf reads a state worth comparing at the end. */
template <typename Section, typename StateOf>
void checkRunPaths (const char* name, double rate, const std::vector<float>& curve,
                    const std::vector<float>& x0, const std::vector<float>& x1, StateOf stateOf)
{
    const auto c = constantsOver<typename Section::Constants> (curve, Section::constantsFor);
    Section ref0, ref1, run0, run1, mono;
    for (auto* s : { &ref0, &ref1, &run0, &run1, &mono })
        s->prepare (rate);
    auto e0 = x0, e1 = x1, r0 = x0, r1 = x1, m = x0;
    // The reference applies the gate itself: from 1500 to 2600 inclusive the amount is not above
    // 0, so the sample passes unchanged and the section's state stands still. The run paths
    // receive the whole curve, gated samples included, and must do the same on their own.
    for (int j = 0; j < length; ++j)
        if (c[(size_t) j].amount > 0.0f)
        {
            e0[(size_t) j] = ref0.process (e0[(size_t) j], c[(size_t) j]);
            e1[(size_t) j] = ref1.process (e1[(size_t) j], c[(size_t) j]);
        }
    // State has to carry over from call to call: 6000 samples make 23 spans of 256 and a last one
    // of 112. The mono path below takes all samples in one call instead.
    for (int start = 0; start < length; start += 256)
        Section::processPair (run0, run1, r0.data() + start, r1.data() + start, c.data() + start, std::min (256, length - start));
    mono.process (m.data(), c.data(), length);
    EXPECT_TRUE (sameBits (r0, e0) && sameBits (r1, e1)) << name << " pair";
    EXPECT_TRUE (sameBits (m, e0)) << name << " mono";
    // A state that drifted near the end might not show in the outputs yet, so the second channel's
    // final state is compared too.
    EXPECT_EQ (stateOf (run1), stateOf (ref1)) << name << " state";

    // While no control glides the chain hands one set of constants for the
    // whole span; the runs then take their steady paths.
    const auto steady = c[0];
    // Fresh sections, because the ones above already carry the state of the gliding pass. No gate
    // is needed in this reference: c[0] is made from the curve's first amount, which is top and
    // above 0.
    Section sRef0, sRef1, sRun0, sRun1, sMono;
    for (auto* s : { &sRef0, &sRef1, &sRun0, &sRun1, &sMono })
        s->prepare (rate);
    auto se0 = x0, se1 = x1, sr0 = x0, sr1 = x1, sm = x0;
    for (int j = 0; j < length; ++j)
    {
        se0[(size_t) j] = sRef0.process (se0[(size_t) j], steady);
        se1[(size_t) j] = sRef1.process (se1[(size_t) j], steady);
    }
    for (int start = 0; start < length; start += 255) // odd spans: the lanes' remainders too
    {
        const int n = std::min (255, length - start);
        // The closing true goes with a pointer to a single set of constants; the gliding calls
        // pass one set per sample instead.
        Section::processPair (sRun0, sRun1, sr0.data() + start, sr1.data() + start, &steady, n, true);
        sMono.process (sm.data() + start, &steady, n, true);
    }
    EXPECT_TRUE (sameBits (sr0, se0) && sameBits (sr1, se1)) << name << " steady pair";
    EXPECT_TRUE (sameBits (sm, se0)) << name << " steady mono";
}

// Four times the host rate, as the sections run inside the oversampled part of the chain.
const double rates[] = { 4.0 * 44100.0, 4.0 * 96000.0 };
// The amounts fall on different sides of the sections' bends. Density's (d - 0.36) / 0.14, clamped
// to 0..1, gives 0 at 0.05 and about 1 at 0.5, while its (d - 0.5) * 4 leaves 0 only above 0.5 and
// is 1 at 1.0.
const float tops[] = { 0.05f, 0.5f, 1.0f };
} // namespace

TEST (SectionRuns, StatefulSectionsMatchThePerSampleStep)
{
    for (double rate : rates)
        for (float top : tops)
        {
            // The checks name only the section, so the trace adds the rate and amount to a
            // failure.
            SCOPED_TRACE (testing::Message() << "rate " << rate << ", amount " << top);
            const auto curve = amounts (top);
            // Different seeds per channel, so that lanes swapped or mixed in the pair path change
            // the bits.
            const auto x0 = signal (11), x1 = signal (12);

            checkRunPaths<BodySection> ("Body", rate, curve, x0, x1, [] (const BodySection& s) { return s.lowpassState(); });
            checkRunPaths<DensitySection> ("Density", rate, curve, x0, x1, [] (const DensitySection& s) { return s.lowpassState(); });
            // Sheen gives a constant here, so its filters are compared through the output bits
            // alone.
            checkRunPaths<SheenSection> ("Sheen", rate, curve, x0, x1, [] (const SheenSection&) { return 0.0f; });

            // Attack, whose gates read the chain's gained input next to the section's own input
            {
                // Attack's step takes a second signal, which checkRunPaths has no place for, so
                // the same comparison is written out here.
                const auto c = constantsOver<AttackSection::Constants> (curve, AttackSection::constantsFor);
                const auto g0 = signal (21), g1 = signal (22);
                AttackSection ref0, ref1, run0, run1, mono;
                for (auto* s : { &ref0, &ref1, &run0, &run1, &mono })
                    s->prepare (rate);
                auto e0 = x0, e1 = x1, r0 = x0, r1 = x1, m = x0;
                for (int j = 0; j < length; ++j)
                    if (c[(size_t) j].amount > 0.0f)
                    {
                        e0[(size_t) j] = ref0.process (e0[(size_t) j], g0[(size_t) j], c[(size_t) j]);
                        e1[(size_t) j] = ref1.process (e1[(size_t) j], g1[(size_t) j], c[(size_t) j]);
                    }
                for (int start = 0; start < length; start += 256)
                    AttackSection::processPair (run0, run1, r0.data() + start, r1.data() + start, g0.data() + start, g1.data() + start,
                                                c.data() + start, std::min (256, length - start));
                mono.process (m.data(), g0.data(), c.data(), length);
                EXPECT_TRUE (sameBits (r0, e0) && sameBits (r1, e1)) << "Attack pair";
                EXPECT_TRUE (sameBits (m, e0)) << "Attack mono";

                AttackSection sRef0, sRef1, sRun0, sRun1;
                for (auto* s : { &sRef0, &sRef1, &sRun0, &sRun1 })
                    s->prepare (rate);
                auto se0 = x0, se1 = x1, sr0 = x0, sr1 = x1;
                for (int j = 0; j < length; ++j)
                {
                    se0[(size_t) j] = sRef0.process (se0[(size_t) j], g0[(size_t) j], c[0]);
                    se1[(size_t) j] = sRef1.process (se1[(size_t) j], g1[(size_t) j], c[0]);
                }
                for (int start = 0; start < length; start += 255)
                    AttackSection::processPair (sRun0, sRun1, sr0.data() + start, sr1.data() + start, g0.data() + start, g1.data() + start,
                                                &c[0], std::min (255, length - start), true);
                EXPECT_TRUE (sameBits (sr0, se0) && sameBits (sr1, se1)) << "Attack steady pair";
                // These read the sections of the gliding pass, not the steady one: both envelopes
                // and the average must have stood still over the same gated samples as in the
                // reference.
                EXPECT_EQ (run1.fastEnvelope(), ref1.fastEnvelope());
                EXPECT_EQ (run1.slowEnvelope(), ref1.slowEnvelope());
                EXPECT_EQ (run1.averageLevel(), ref1.averageLevel());
            }
        }
}

// Tape's process is static and keeps nothing between samples, so there is no pair, no prepare and
// no rate to vary.
TEST (SectionRuns, TapeMatchesThePerSampleStep)
{
    for (float top : tops)
    {
        const auto c = constantsOver<TapeSection::Constants> (amounts (top), TapeSection::constantsFor);
        auto expected = signal (31), run = expected;
        // The gate matters even at exactly 0: there the formula comes down to tanh (y) + (y - tanh
        // (y)), which rounding can move off y by a last bit.
        for (int j = 0; j < length; ++j)
            if (c[(size_t) j].amount > 0.0f)
                expected[(size_t) j] = TapeSection::process (expected[(size_t) j], c[(size_t) j]);
        TapeSection::process (run.data(), c.data(), length);
        EXPECT_TRUE (sameBits (run, expected)) << "amount " << top;

        auto steadyExpected = signal (32), steadyRun = steadyExpected;
        for (auto& v : steadyExpected)
            v = TapeSection::process (v, c[0]);
        for (int start = 0; start < length; start += 255)
            TapeSection::process (steadyRun.data() + start, &c[0], std::min (255, length - start), true);
        EXPECT_TRUE (sameBits (steadyRun, steadyExpected)) << "steady, amount " << top;
    }
}
