#include "engine/DensitySection.h"
#include "engine/GatedRun.h"
#include "engine/Lanes.h"
#include "engine/SectionMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velvet
{
DensitySection::Constants DensitySection::constantsFor (float amount) noexcept
{
    const float excess = std::max (amount - 0.4f, 0.0f);
    const float level = amount * std::sqrt (amount);            // D^1.5
    const float nonlinear = clamp01 ((amount - 0.36f) / 0.14f); // 0 at 0.36, 1 at 0.5
    const float intense = clamp01 ((amount - 0.5f) * 4.0f);     // 0 at 0.5, 1 at 0.75

    Constants c;
    c.amount = amount;
    c.trim = juce::Decibels::decibelsToGain (-6.2f * excess);
    c.drive = ((1.0f - 0.8f * intense) * nonlinear * 0.43f + 1.33f) * level * (1.0f - 0.44f * excess);
    c.highWeight = level * (0.12f + 0.58f * nonlinear);
    c.liftWeight = 0.44f * level * nonlinear;
    return c;
}

void DensitySection::prepare (double oversampledRate)
{
    lowpassCoeff = onePoleForFrequency (4100.0, oversampledRate);
    reset();
}

std::array<float, DensitySection::numFeatures> DensitySection::advance (float y, float) noexcept
{
    lowpass = lowpass + (y - lowpass) * lowpassCoeff;
    return { lowpass };
}

template <typename T, typename K>
T DensitySection::output (const K& c, T y, const std::array<T, numFeatures>& f) noexcept
{
    // The room left below full scale: samples at or above it are not shaped.
    const T room = maxOf (1.0f - absOf (y), 0.0f);
    const T z = y + c.drive * y * room * room;
    const T lift = clamp01 ((absOf (z) - 0.27f) / 0.3f);

    // The high band is the shaped sample minus the low-passed input, so it
    // carries the harmonics the shaper added as well as the input's highs.
    return (z + c.highWeight * (z - f[0])) * (1.0f + c.liftWeight * lift) * c.trim;
}

float DensitySection::process (float y, const Constants& c) noexcept
{
    return output (c, y, advance (y, y));
}

void DensitySection::process (float* samples, const Constants* constants, int numSamples, bool steady) noexcept
{
    DensitySection* sections[] = { this };
    float* y[] = { samples };
    GatedRun<DensitySection>::run<1> (sections, y, y, constants, numSamples, steady);
}

void DensitySection::processPair (DensitySection& first, DensitySection& second, float* a, float* b,
                                  const Constants* constants, int numSamples, bool steady) noexcept
{
    DensitySection* sections[] = { &first, &second };
    float* y[] = { a, b };
    GatedRun<DensitySection>::run<2> (sections, y, y, constants, numSamples, steady);
}
} // namespace velvet
