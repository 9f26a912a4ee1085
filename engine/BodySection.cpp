/*
 * Splits the tone section into a recursion that carries filter state and an output formula without
 * state, which GatedRun applies in that order over stretches of up to 64 samples. Steady stereo
 * runs take their recursion from advanceBoth, other runs from advance. Both must fill the features
 * in the same order, low-pass first and band second, because output reads them by index.
 */
#include "engine/BodySection.h"
#include "engine/GatedRun.h"
#include "engine/LanesTanh.h"
#include "engine/SectionMath.h"

namespace velvet
{
BodySection::Constants BodySection::constantsFor (float amount) noexcept
{
    // The weights are scaled by the amount again in output. At amount 0.5 they are 0.425 and 0.55;
    // at 1 they are 0.48 and 0.5.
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

std::array<float, BodySection::numFeatures> BodySection::advance (float y, float) noexcept
{
    // The low-pass follows the signed signal, so the added lows keep their polarity.
    lowpass = lowpass + (y - lowpass) * lowpassCoeff;
    return { lowpass, band.processSample (y) };
}

void BodySection::advanceBoth (BodySection& first, BodySection& second, const float* a, const float* b, const float*, const float*,
                               int n, float (*fa)[64], float (*fb)[64]) noexcept
{
    // Lanes 2 and 3 repeat lanes 0 and 1: a plain copy costs no more than a register of two.
    BiquadLanes bands (first.band, second.band, first.band, second.band);
    float lowA = first.lowpass, lowB = second.lowpass;
    const float coeffA = first.lowpassCoeff, coeffB = second.lowpassCoeff;

    // The low-passes side by side as well, on the same {a, b, a, b} inputs.
    Lanes low { lowA, lowB, lowA, lowB };
    const Lanes coeff { coeffA, coeffB, coeffA, coeffB };
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        const StereoQuad in (a + j, b + j);
        Lanes out[4];
        for (int k = 0; k < 4; ++k)
        {
            low = low + (in.pairs[k] - low) * coeff;
            const Lanes mid = bands.processSample (in.pairs[k]);
            out[k] = (Lanes) _mm_movelh_ps ((__m128) low, (__m128) mid); // lowA lowB midA midB
        }
        // Lane order decides the destination: lanes 0 and 1 are the two low-passes, lanes 2 and 3
        // the two bands.
        storeTransposed (out, &fa[0][j], &fb[0][j], &fa[1][j], &fb[1][j]);
    }
    lowA = low[0];
    lowB = low[1];

    // The last n % 4 samples continue from the same states: with n = 10, two quads cover eight
    // samples and this loop the other two.
    for (; j < n; ++j)
    {
        lowA = lowA + (a[j] - lowA) * coeffA;
        lowB = lowB + (b[j] - lowB) * coeffB;
        const Lanes mid = bands.processSample (Lanes { a[j], b[j], a[j], b[j] });
        fa[0][j] = lowA;
        fb[0][j] = lowB;
        fa[1][j] = mid[0];
        fb[1][j] = mid[1];
    }

    first.lowpass = lowA;
    second.lowpass = lowB;
    // Each filter is written twice, harmlessly: the repeated lanes began with equal state and saw
    // equal input.
    bands.storeInto (first.band, second.band, first.band, second.band);
}

template <typename T, typename K>
T BodySection::output (const K& c, T y, const std::array<T, numFeatures>& f) noexcept
{
    // With amount 1, low-pass 0.1 and band 0.2, this adds tanh (0.3) * 0.48 - 0.5 * 0.2, about
    // 0.04.
    return y + c.amount * (tanhOf (3.0f * f[0]) * c.saturationWeight - c.cutWeight * f[1]);
}

float BodySection::process (float y, const Constants& c) noexcept
{
    return output (c, y, advance (y, y));
}

void BodySection::process (float* samples, const Constants* constants, int numSamples, bool steady) noexcept
{
    BodySection* sections[] = { this };
    float* y[] = { samples };
    // The samples double as the chain input, which advance ignores.
    GatedRun<BodySection>::run<1> (sections, y, y, constants, numSamples, steady);
}

void BodySection::processPair (BodySection& first, BodySection& second, float* a, float* b,
                               const Constants* constants, int numSamples, bool steady) noexcept
{
    BodySection* sections[] = { &first, &second };
    float* y[] = { a, b };
    GatedRun<BodySection>::run<2> (sections, y, y, constants, numSamples, steady);
}
} // namespace velvet
