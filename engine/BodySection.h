#pragma once

#include "engine/Biquad.h"

#include <array>

namespace velvet
{
/** Low-end weight: adds a tanh-saturated copy of the lows (one-pole, 135 Hz)
    and dips the 410 Hz band. One instance per channel, run at the oversampled
    rate on the audio thread; no latency. Its state only moves while the
    amount is above 0, so a section switched off freezes and later resumes. */
class BodySection
{
public:
    /** Per oversampled sample, shared by the channels (T = float), or for
        four samples in lanes. */
    template <typename T>
    struct ConstantsOf
    {
        T amount;           // B, 0..1
        T saturationWeight; // 0.11 B + 0.37
        T cutWeight;        // 0.6 - 0.1 B
    };
    using Constants = ConstantsOf<float>;

    static Constants constantsFor (float amount) noexcept;

    /** Message thread, audio stopped: designs the filters for the oversampled
        rate in Hz and clears the state. */
    void prepare (double oversampledRate);

    /** Audio thread: clears the low-pass and the band filter, keeping the design. */
    void reset() noexcept;

    /** One sample; to be called only while the amount is above 0. */
    float process (float y, const Constants& constants) noexcept;

    /** A run of samples in place; a sample whose amount is not above 0 passes
        unchanged and leaves the state alone. `steady`: constants[0] holds for
        every sample (no control glides). */
    void process (float* samples, const Constants* constants, int numSamples, bool steady = false) noexcept;

    /** Both channels of a stereo run at once, with the same result as two single runs. */
    static void processPair (BodySection& first, BodySection& second, float* firstSamples, float* secondSamples,
                             const Constants* constants, int numSamples, bool steady = false) noexcept;

    float lowpassState() const noexcept { return lowpass; }

    // The split used by the runs: the filters' values for one input sample,
    // then the output from them (T = float or Lanes).
    static constexpr std::size_t numFeatures = 2;
    std::array<float, numFeatures> advance (float y, float unusedChainInput) noexcept;
    /** advance for both channels of a stereo pair over n samples, the two
        band filters side by side in SSE lanes: the same bits as advance. */
    static void advanceBoth (BodySection& first, BodySection& second, const float* firstSamples, const float* secondSamples,
                             const float* unusedFirstInputs, const float* unusedSecondInputs, int n, float (*firstFeatures)[64], float (*secondFeatures)[64]) noexcept;
    template <typename T, typename K>
    static T output (const K& constants, T y, const std::array<T, numFeatures>& lowAndBand) noexcept;

private:
    float lowpass = 0.0f;
    float lowpassCoeff = 0.0f;
    Biquad band;
};
} // namespace velvet
