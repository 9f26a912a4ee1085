#pragma once

#include "engine/Biquad.h"

#include <array>

namespace velvet
{
/** Top-end sheen: adds a tanh-saturated copy of the signal above 5200 Hz and
    a share of its 3300 Hz band, and lowers the direct signal slightly (to
    0.92 from an amount of 0.125). One instance per channel, run at the
    oversampled rate on the audio thread; no latency. Its filters only move
    while the amount is above 0. */
class SheenSection
{
public:
    /** Per oversampled sample, shared by the channels (T = float), or for
        four samples in lanes. */
    template <typename T>
    struct ConstantsOf
    {
        T amount;           // S, 0..1
        T saturatedWeight;  // w: the saturated highs
        T directWeight;     // d: the dry signal
        T bandWeight;       // b: the 3300 Hz band
    };
    using Constants = ConstantsOf<float>;

    static Constants constantsFor (float amount) noexcept;

    /** Message thread, audio stopped: designs both filters for the oversampled
        rate in Hz and clears them. */
    void prepare (double oversampledRate);

    /** Audio thread: clears both filters, keeping their designs. */
    void reset() noexcept;

    /** One sample; to be called only while the amount is above 0. */
    float process (float y, const Constants& constants) noexcept;

    /** A run of samples in place; a sample whose amount is not above 0 passes
        unchanged and leaves the filters alone. `steady`: constants[0] holds
        for every sample (no control glides). */
    void process (float* samples, const Constants* constants, int numSamples, bool steady = false) noexcept;

    /** Both channels of a stereo run at once, with the same result as two single runs. */
    static void processPair (SheenSection& first, SheenSection& second, float* firstSamples, float* secondSamples,
                             const Constants* constants, int numSamples, bool steady = false) noexcept;

    // The split used by the runs: both filters' outputs for one input sample,
    // then the section's output from them (T = float or Lanes).
    static constexpr std::size_t numFeatures = 2;
    std::array<float, numFeatures> advance (float y, float unusedChainInput) noexcept;
    /** advance for both channels of a stereo pair over n samples, all four
        filters in the lanes of one register: the same bits as advance. */
    static void advanceBoth (SheenSection& first, SheenSection& second, const float* firstSamples, const float* secondSamples,
                             const float* unusedFirstInputs, const float* unusedSecondInputs, int n, float (*firstFeatures)[64], float (*secondFeatures)[64]) noexcept;
    template <typename T, typename K>
    static T output (const K& constants, T y, const std::array<T, numFeatures>& highAndBand) noexcept;

private:
    Biquad highpass;
    Biquad band;
};
} // namespace velvet
