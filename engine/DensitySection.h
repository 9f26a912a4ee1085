#pragma once

#include <array>

namespace velvet
{
/** Level-dependent density: a waveshaper that lifts quieter samples, adds the
    shaped signal above 4100 Hz, lifts louder samples a little more and trims
    the result once the amount passes 0.4. One instance per channel, run at the
    oversampled rate on the audio thread; no latency. Its one-pole state only
    moves while the amount is above 0. */
class DensitySection
{
public:
    /** Per oversampled sample, shared by the channels (T = float), or for
        four samples in lanes. */
    template <typename T>
    struct ConstantsOf
    {
        T amount;      // D, 0..1
        T trim;        // -6.2 dB per unit of D above 0.4, as a gain
        T drive;       // waveshaper depth
        T highWeight;  // L (0.12 + 0.58 N): share of the high band added
        T liftWeight;  // 0.44 L N: extra gain for loud samples
    };
    using Constants = ConstantsOf<float>;

    /** Includes the trim's power of ten, which the chain evaluates for every
        oversampled sample whether or not the section runs. */
    static Constants constantsFor (float amount) noexcept;

    /** Message thread, audio stopped: the 4100 Hz follower for the oversampled
        rate in Hz; clears the state. */
    void prepare (double oversampledRate);

    /** Audio thread: clears the follower, keeping its coefficient. */
    void reset() noexcept { lowpass = 0.0f; }

    /** One sample; to be called only while the amount is above 0. */
    float process (float y, const Constants& constants) noexcept;

    /** A run of samples in place; a sample whose amount is not above 0 passes
        unchanged and leaves the state alone. `steady`: constants[0] holds for
        every sample (no control glides). */
    void process (float* samples, const Constants* constants, int numSamples, bool steady = false) noexcept;

    /** Both channels of a stereo run at once, with the same result as two single runs. */
    static void processPair (DensitySection& first, DensitySection& second, float* firstSamples, float* secondSamples,
                             const Constants* constants, int numSamples, bool steady = false) noexcept;

    float lowpassState() const noexcept { return lowpass; }

    // The split used by the runs: the follower's value for one input sample,
    // then the output from it (T = float or Lanes).
    static constexpr std::size_t numFeatures = 1;
    std::array<float, numFeatures> advance (float y, float unusedChainInput) noexcept;
    template <typename T, typename K>
    static T output (const K& constants, T y, const std::array<T, numFeatures>& lowpassed) noexcept;

private:
    float lowpass = 0.0f;
    float lowpassCoeff = 0.0f;
};
} // namespace velvet
