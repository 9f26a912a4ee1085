#include "engine/BodySection.h"
#include "engine/GatedRun.h"
#include "engine/SectionMath.h"

namespace velvet
{
BodySection::Constants BodySection::constantsFor (float amount) noexcept
{
    return { amount, 0.11f * amount + 0.37f, 0.6f - 0.1f * amount };
}

void BodySection::prepare (double oversampledRate)
{
    lowpassCoeff = onePoleForFrequency (135.0, oversampledRate);
    band.setCoefficients (*juce::dsp::IIR::Coefficients<float>::makeBandPass (oversampledRate, 410.0f, 1.35f));
    reset();
}

void BodySection::reset() noexcept
{
    lowpass = 0.0f;
    band.reset();
}

float BodySection::process (float y, const Constants& c) noexcept
{
    // The low-pass follows the signed signal, so the added lows keep their polarity.
    lowpass = lowpass + (y - lowpass) * lowpassCoeff;
    const float mid = band.processSample (y);
    return y + c.amount * (std::tanh (3.0f * lowpass) * c.saturationWeight - c.cutWeight * mid);
}

void BodySection::process (float* samples, const Constants* constants, int numSamples) noexcept
{
    runGated (*this, samples, constants, numSamples);
}

void BodySection::processPair (BodySection& first, BodySection& second, float* a, float* b,
                               const Constants* constants, int numSamples) noexcept
{
    runGatedPair (first, second, a, b, constants, numSamples);
}
} // namespace velvet
