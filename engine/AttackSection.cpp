#include "engine/AttackSection.h"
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

float AttackSection::gain (const Constants& c, float m, float ax, float u) noexcept
{
    // Gates on the instantaneous input level: they shape how hot peaks are treated.
    const float r  = clamp01 ((ax - 0.42f) / 0.1f);
    const float q  = clamp01 ((ax - 0.435f) / 0.055f);
    const float a1 = clamp01 ((ax - 0.3f) / 0.1f);
    const float a2 = clamp01 ((0.48f - ax) / 0.045f);
    const float a3 = clamp01 ((ax - 0.32f) / 0.12f);

    // Gates on the average level: quiet, very quiet and loud passages.
    const float w = clamp01 ((0.068f - u) / 0.019f);
    const float y = clamp01 ((0.033f - u) / 0.02f);
    const float x = clamp01 ((u - 0.16f) / 0.055f);

    const float sp = c.spread;
    const float zc = c.snapWeight;
    const float ab = c.attackBlend;
    const float snapExcess = std::max (m - 0.65f, 0.0f);

    const float base  = c.amount * (1.65f * m * (1.0f - ab) + 0.016f);
    const float snap  = zc * c.p5 * (snapExcess * snapExcess);
    const float peak  = ((1.0f - w) * ab + zc) * (1.0f - 0.78f * sp * q * w) * c.p22 * r * std::min (2.0f * m, 1.0f);
    const float quiet = sp * c.p65 * y * a2 * a1;
    const float tot = base + snap + peak + quiet;

    // Soft limit of the boost above 0.55, so that big transients are not blown up.
    const float ad = std::max (tot - 0.55f, 0.0f);
    const float soft = c.softLimit * ad * ad / (ad + 0.24f);

    const float loud = c.p7 * sp * (1.0f - c.loudBlend) * x * a3;

    return 1.0f + tot - soft + loud;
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

void AttackSection::process (float* samples, const float* gainedInput, const Constants* constants, int numSamples) noexcept
{
    for (int j = 0; j < numSamples; ++j)
        if (constants[j].amount > 0.0f)
            samples[j] = process (samples[j], gainedInput[j], constants[j]);
}

void AttackSection::processPair (AttackSection& first, AttackSection& second, float* a, float* b,
                                 const float* firstGainedInput, const float* secondGainedInput, const Constants* constants, int numSamples) noexcept
{
    for (int j = 0; j < numSamples; ++j)
        if (constants[j].amount > 0.0f)
        {
            a[j] = first.process (a[j], firstGainedInput[j], constants[j]);
            b[j] = second.process (b[j], secondGainedInput[j], constants[j]);
        }
}
} // namespace velvet
