#include "engine/AttackSection.h"
#include "engine/GatedRun.h"
#include "engine/Lanes.h"
#include "engine/SectionMath.h"

namespace velvet
{
AttackSection::Constants AttackSection::constantsFor (float p) noexcept
{
    Constants c;
    c.amount = p;
    c.loudBlend = clamp01 ((p - 0.4f) / 0.35f);
    c.spread = clamp01 ((p - 0.25f) / 0.35f);
    c.snapWeight = 1.0f - 0.42f * clamp01 ((p - 0.22f) / 0.53f);
    c.attackBlend = 0.45f * (1.0f - c.snapWeight);
    const float e = c.loudBlend;
    c.softLimit = (0.75f * e * e * e + 0.25f) * e * 0.82f;
    c.p5 = 5.0f * p * p * p;
    c.p22 = 2.2f * p * p * p;
    c.p65 = 0.65f * p;
    c.p7 = 0.7f * p;
    return c;
}

namespace
{
/** The body of AttackSection::gain, written once for a single sample (T =
    float, K = AttackSection::Constants) and for four samples in SSE lanes
    (T = Lanes, K = AttackSection::ConstantsOf<Lanes>): the same expressions in the same order, so
    each lane has the bits of the single-sample result. It depends on nothing
    but its arguments. */
template <typename T, typename K>
__attribute__ ((always_inline)) inline T attackGain (const K& c, T m, T ax, T u) noexcept
{
    // Each gate multiplies by its ramp's reciprocal (a constant) rather than
    // dividing by the width: divisions queue on one unit, and with eight of
    // them per sample they set this section's pace; a ramp moves by an ulp.

    // Gates on the instantaneous input level: they shape how hot peaks are treated.
    const T r  = clamp01 ((ax - 0.42f) * (1.0f / 0.1f));
    const T q  = clamp01 ((ax - 0.435f) * (1.0f / 0.055f));
    const T a1 = clamp01 ((ax - 0.3f) * (1.0f / 0.1f));
    const T a2 = clamp01 ((0.48f - ax) * (1.0f / 0.045f));
    const T a3 = clamp01 ((ax - 0.32f) * (1.0f / 0.12f));

    // Gates on the average level: quiet, very quiet and loud passages.
    const T w = clamp01 ((0.068f - u) * (1.0f / 0.019f));
    const T y = clamp01 ((0.033f - u) * (1.0f / 0.02f));
    const T x = clamp01 ((u - 0.16f) * (1.0f / 0.055f));

    const T sp = c.spread;
    const T zc = c.snapWeight;
    const T ab = c.attackBlend;
    const T snapExcess = maxOf (m - 0.65f, 0.0f);

    const T base  = c.amount * (1.65f * m * (1.0f - ab) + 0.016f);
    const T snap  = zc * c.p5 * (snapExcess * snapExcess);
    const T peak  = ((1.0f - w) * ab + zc) * (1.0f - 0.78f * sp * q * w) * c.p22 * r * minOf (2.0f * m, 1.0f);
    const T quiet = sp * c.p65 * y * a2 * a1;
    const T tot = base + snap + peak + quiet;

    // Soft limit of the boost above 0.55, so that big transients are not blown up.
    const T ad = maxOf (tot - 0.55f, 0.0f);
    const T soft = c.softLimit * ad * ad / (ad + 0.24f);

    const T loud = c.p7 * sp * (1.0f - c.loudBlend) * x * a3;

    return 1.0f + tot - soft + loud;
}

/** M: the ratio limited to 0..1.2 (a NaN stays NaN), for a float or lanes. */
inline float transientRatio (float ratio) noexcept
{
    return ratio < 0.0f ? 0.0f : (ratio > 1.2f ? 1.2f : ratio);
}

inline Lanes transientRatio (Lanes ratio) noexcept
{
    return lanesBelowZeroOrAtMost (ratio, 1.2f);
}
} // namespace

float AttackSection::gain (const Constants& c, float m, float ax, float u) noexcept
{
    return attackGain (c, m, ax, u);
}

void AttackSection::prepare (double oversampledRate)
{
    fastCoeff = onePoleForTimeConstant (0.0012, oversampledRate);
    slowCoeff = onePoleForTimeConstant (0.035, oversampledRate);
    levelCoeff = onePoleForTimeConstant (0.015, oversampledRate);
    reset();
}

std::array<float, AttackSection::numFeatures> AttackSection::advance (float y, float x) noexcept
{
    const float ay = std::abs (y);
    fast = fast + (ay - fast) * fastCoeff;
    slow = slow + (ay - slow) * slowCoeff;

    const float ax = std::abs (x);
    const float u = level; // the gates read the average as it stood before this sample
    level = level + (ax - level) * levelCoeff;
    return { fast, slow, ax, u };
}

void AttackSection::advanceBoth (AttackSection& first, AttackSection& second, const float* a, const float* b,
                                 const float* xa, const float* xb, int n, float (*fa)[64], float (*fb)[64]) noexcept
{
    // Lanes fast A, fast B, slow A, slow B on {|a|, |b|, |a|, |b|}; the averages repeated in a second register.
    Lanes envelopes { first.fast, second.fast, first.slow, second.slow };
    const Lanes envelopeCoeffs { first.fastCoeff, second.fastCoeff, first.slowCoeff, second.slowCoeff };
    Lanes levels { first.level, second.level, first.level, second.level };
    const Lanes levelCoeffs { first.levelCoeff, second.levelCoeff, first.levelCoeff, second.levelCoeff };

    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        const StereoQuad y (a + j, b + j), x (xa + j, xb + j);
        Lanes envelopesOut[4], levelsOut[4];
        for (int k = 0; k < 4; ++k)
        {
            envelopes = envelopes + (absOf (y.pairs[k]) - envelopes) * envelopeCoeffs;
            envelopesOut[k] = envelopes;
            const Lanes ax = absOf (x.pairs[k]);
            levelsOut[k] = (Lanes) _mm_movelh_ps ((__m128) ax, (__m128) levels); // axA axB uA uB, the averages before this sample
            levels = levels + (ax - levels) * levelCoeffs;
        }
        storeTransposed (envelopesOut, &fa[0][j], &fb[0][j], &fa[1][j], &fb[1][j]);
        storeTransposed (levelsOut, &fa[2][j], &fb[2][j], &fa[3][j], &fb[3][j]);
    }

    first.fast = envelopes[0];
    second.fast = envelopes[1];
    first.slow = envelopes[2];
    second.slow = envelopes[3];
    first.level = levels[0];
    second.level = levels[1];

    for (; j < n; ++j)
    {
        const auto f = first.advance (a[j], xa[j]);
        const auto g = second.advance (b[j], xb[j]);
        for (std::size_t i = 0; i < numFeatures; ++i)
        {
            fa[i][j] = f[i];
            fb[i][j] = g[i];
        }
    }
}

template <typename T, typename K>
__attribute__ ((always_inline)) inline T AttackSection::output (const K& c, T y, const std::array<T, numFeatures>& f) noexcept
{
    // The transient ratio needs nothing but this sample's envelopes, so it is
    // worked here, four samples at a time, rather than in the recursion.
    const T ratio = (f[0] - f[1]) / (f[1] + 0.04f);
    const T m = transientRatio (ratio);
    return y * attackGain (c, m, f[2], f[3]);
}

float AttackSection::process (float y, float x, const Constants& c) noexcept
{
    return output (c, y, advance (y, x));
}

void AttackSection::process (float* samples, const float* gainedInput, const Constants* constants, int numSamples, bool steady) noexcept
{
    AttackSection* sections[] = { this };
    float* y[] = { samples };
    const float* x[] = { gainedInput };
    GatedRun<AttackSection>::run<1> (sections, y, x, constants, numSamples, steady);
}

void AttackSection::processPair (AttackSection& first, AttackSection& second, float* a, float* b,
                                 const float* firstGainedInput, const float* secondGainedInput, const Constants* constants,
                                 int numSamples, bool steady) noexcept
{
    AttackSection* sections[] = { &first, &second };
    float* y[] = { a, b };
    const float* x[] = { firstGainedInput, secondGainedInput };
    GatedRun<AttackSection>::run<2> (sections, y, x, constants, numSamples, steady);
}
} // namespace velvet
