#include "engine/AttackSection.h"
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
    (T = Lanes, K = ConstantLanes): the same expressions in the same order, so
    each lane has the bits of the single-sample result. It depends on nothing
    but its arguments. */
template <typename T, typename K>
inline T attackGain (const K& c, T m, T ax, T u) noexcept
{
    // Gates on the instantaneous input level: they shape how hot peaks are treated.
    const T r  = clamp01 ((ax - 0.42f) / 0.1f);
    const T q  = clamp01 ((ax - 0.435f) / 0.055f);
    const T a1 = clamp01 ((ax - 0.3f) / 0.1f);
    const T a2 = clamp01 ((0.48f - ax) / 0.045f);
    const T a3 = clamp01 ((ax - 0.32f) / 0.12f);

    // Gates on the average level: quiet, very quiet and loud passages.
    const T w = clamp01 ((0.068f - u) / 0.019f);
    const T y = clamp01 ((0.033f - u) / 0.02f);
    const T x = clamp01 ((u - 0.16f) / 0.055f);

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

/** The constants of four consecutive samples, one field per register. */
struct ConstantLanes
{
    Lanes amount, loudBlend, spread, snapWeight, attackBlend, softLimit, p5, p22, p65, p7;

    explicit ConstantLanes (const AttackSection::Constants* c) noexcept
    {
        const auto gather = [c] (float AttackSection::Constants::*field)
        {
            return Lanes { c[0].*field, c[1].*field, c[2].*field, c[3].*field };
        };
        amount = gather (&AttackSection::Constants::amount);
        loudBlend = gather (&AttackSection::Constants::loudBlend);
        spread = gather (&AttackSection::Constants::spread);
        snapWeight = gather (&AttackSection::Constants::snapWeight);
        attackBlend = gather (&AttackSection::Constants::attackBlend);
        softLimit = gather (&AttackSection::Constants::softLimit);
        p5 = gather (&AttackSection::Constants::p5);
        p22 = gather (&AttackSection::Constants::p22);
        p65 = gather (&AttackSection::Constants::p65);
        p7 = gather (&AttackSection::Constants::p7);
    }
};

/** The gains of one channel's stretch applied in place: four samples at a
    time, then the rest one by one. A sample where the section is off keeps
    its bits (a lane select, no arithmetic). */
inline void applyGains (float* y, const float* m, const float* ax, const float* u, const AttackSection::Constants* c, int n) noexcept
{
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        const ConstantLanes k (c + j);
        const Lanes g = attackGain (k, loadLanes (m + j), loadLanes (ax + j), loadLanes (u + j));
        const Lanes in = loadLanes (y + j);
        storeLanes (y + j, k.amount > 0.0f ? in * g : in);
    }

    for (; j < n; ++j)
        if (c[j].amount > 0.0f)
            y[j] = y[j] * attackGain (c[j], m[j], ax[j], u[j]);
}

/** True when the section runs for at least one of the n samples. */
inline bool anyOn (const AttackSection::Constants* c, int n) noexcept
{
    for (int j = 0; j < n; ++j)
        if (c[j].amount > 0.0f)
            return true;
    return false;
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

float AttackSection::process (float y, float x, const Constants& c) noexcept
{
    const float ay = std::abs (y);
    fast = fast + (ay - fast) * fastCoeff;
    slow = slow + (ay - slow) * slowCoeff;

    const float ratio = (fast - slow) / (slow + 0.04f);
    const float m = ratio < 0.0f ? 0.0f : (ratio > 1.2f ? 1.2f : ratio);

    const float ax = std::abs (x);
    const float u = level; // the gates read the average as it stood before this sample
    level = level + (ax - level) * levelCoeff;

    return y * gain (c, m, ax, u);
}

void AttackSection::track (float y, float x, Envelopes& out, int j) noexcept
{
    // The same steps as process(), without the gain.
    const float ay = std::abs (y);
    fast = fast + (ay - fast) * fastCoeff;
    slow = slow + (ay - slow) * slowCoeff;

    const float ratio = (fast - slow) / (slow + 0.04f);
    out.ratio[j] = ratio < 0.0f ? 0.0f : (ratio > 1.2f ? 1.2f : ratio);

    out.inputLevel[j] = std::abs (x);
    out.averageLevel[j] = level;
    level = level + (out.inputLevel[j] - level) * levelCoeff;
}

void AttackSection::Envelopes::hold (int j) noexcept
{
    ratio[j] = inputLevel[j] = averageLevel[j] = 0.0f;
}

/*  The runs split each stretch in two: first the envelopes, a recursion that
    must go sample by sample, then the gains, which depend on nothing but that
    sample's values and so are worked several samples at a time. The
    arithmetic of every sample is that of process(). */
void AttackSection::process (float* samples, const float* gainedInput, const Constants* constants, int numSamples) noexcept
{
    Envelopes env;

    for (int start = 0; start < numSamples; start += stretchLength)
    {
        const int n = std::min (stretchLength, numSamples - start);
        float* y = samples + start;
        const Constants* c = constants + start;

        if (! anyOn (c, n)) // a section switched off costs no more than the gate test
            continue;

        for (int j = 0; j < n; ++j)
        {
            if (c[j].amount > 0.0f)
                track (y[j], gainedInput[start + j], env, j);
            else
                env.hold (j);
        }

        applyGains (y, env.ratio, env.inputLevel, env.averageLevel, c, n);
    }
}

void AttackSection::processPair (AttackSection& first, AttackSection& second, float* a, float* b,
                                 const float* firstGainedInput, const float* secondGainedInput, const Constants* constants, int numSamples) noexcept
{
    Envelopes envA, envB;

    for (int start = 0; start < numSamples; start += stretchLength)
    {
        const int n = std::min (stretchLength, numSamples - start);
        float* ya = a + start;
        float* yb = b + start;
        const Constants* c = constants + start;

        // The two channels' recursions are independent: interleaved, they overlap.
        if (! anyOn (c, n)) // a section switched off costs no more than the gate test
            continue;

        for (int j = 0; j < n; ++j)
        {
            if (c[j].amount > 0.0f)
            {
                first.track (ya[j], firstGainedInput[start + j], envA, j);
                second.track (yb[j], secondGainedInput[start + j], envB, j);
            }
            else
            {
                envA.hold (j);
                envB.hold (j);
            }
        }

        applyGains (ya, envA.ratio, envA.inputLevel, envA.averageLevel, c, n);
        applyGains (yb, envB.ratio, envB.inputLevel, envB.averageLevel, c, n);
    }
}
} // namespace velvet
