/*
 * Blends three signals for each sample: a tanh of the high-passed input, the input itself and the
 * band-passed input, with weights that constantsFor derives from one amount. The work comes in two
 * steps: advance or advanceBoth moves the filters, then output mixes what they gave and touches no
 * state. Samples must pass through in order, because the filters are recursive.
 */
#include "engine/SheenSection.h"
#include "engine/GatedRun.h"
#include "engine/LanesTanh.h"

namespace velvet
{
SheenSection::Constants SheenSection::constantsFor (float amount) noexcept
{
    // Stays 0 up to an amount of 0.3, so the two weights that use it bend there without a jump. At
    // 1 it is 0.7, giving a saturated weight of 0.954 and a band weight of 0.213.
    const float excess = std::max (amount - 0.3f, 0.0f);

    Constants c;
    c.amount = amount;
    c.saturatedWeight = (0.33f * amount + 0.96f - 0.48f * excess) * amount;
    c.directWeight = 1.0f - 0.08f * std::min (8.0f * amount, 1.0f);
    c.bandWeight = 0.43f * amount - 0.31f * excess;
    return c;
}

void SheenSection::prepare (double oversampledRate)
{
    // Second-order Butterworth high-pass (Q 1/sqrt 2) and a broad band-pass.
    highpass.setCoefficients (*juce::dsp::IIR::Coefficients<float>::makeHighPass (oversampledRate, 5200.0f));
    band.setCoefficients (*juce::dsp::IIR::Coefficients<float>::makeBandPass (oversampledRate, 3300.0f, 0.85f));
}

void SheenSection::reset() noexcept
{
    highpass.reset();
    band.reset();
}

std::array<float, SheenSection::numFeatures> SheenSection::advance (float y, float) noexcept
{
    return { highpass.processSample (y), band.processSample (y) };
}

void SheenSection::advanceBoth (SheenSection& first, SheenSection& second, const float* a, const float* b, const float*, const float*,
                                int n, float (*fa)[64], float (*fb)[64]) noexcept
{
    BiquadLanes filters (first.highpass, second.highpass, first.band, second.band);

    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        const StereoQuad in (a + j, b + j);
        Lanes out[4];
        for (int k = 0; k < 4; ++k)
            out[k] = filters.processSample (in.pairs[k]);
        storeTransposed (out, &fa[0][j], &fb[0][j], &fa[1][j], &fb[1][j]);
    }

    // Takes the one to three samples left over, such as two when n is 10. The lanes hold high-pass
    // a, high-pass b, band a, band b, hence the repeated input pair.
    for (; j < n; ++j)
    {
        const Lanes out = filters.processSample (Lanes { a[j], b[j], a[j], b[j] });
        fa[0][j] = out[0];
        fb[0][j] = out[1];
        fa[1][j] = out[2];
        fb[1][j] = out[3];
    }

    // The state ran on in the lanes; without this the next run would continue from old filter
    // memory.
    filters.storeInto (first.highpass, second.highpass, first.band, second.band);
}

template <typename T, typename K>
T SheenSection::output (const K& c, T y, const std::array<T, numFeatures>& f) noexcept
{
    // At amount 0 the weights are 0, 1 and 0, which yields y itself.
    return tanhOf (1.4f * f[0]) * c.saturatedWeight + c.directWeight * y + c.bandWeight * f[1];
}

float SheenSection::process (float y, const Constants& c) noexcept
{
    return output (c, y, advance (y, y));
}

void SheenSection::process (float* samples, const Constants* constants, int numSamples, bool steady) noexcept
{
    SheenSection* sections[] = { this };
    float* y[] = { samples };
    GatedRun<SheenSection>::run<1> (sections, y, y, constants, numSamples, steady);
}

void SheenSection::processPair (SheenSection& first, SheenSection& second, float* a, float* b,
                                const Constants* constants, int numSamples, bool steady) noexcept
{
    SheenSection* sections[] = { &first, &second };
    float* y[] = { a, b };
    GatedRun<SheenSection>::run<2> (sections, y, y, constants, numSamples, steady);
}
} // namespace velvet
