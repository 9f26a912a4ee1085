#pragma once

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
    /** Per oversampled sample, shared by the channels. */
    struct Constants
    {
        float amount;      // D, 0..1
        float trim;        // -6.2 dB per unit of D above 0.4, as a gain
        float drive;       // waveshaper depth
        float highWeight;  // L (0.12 + 0.58 N): share of the high band added
        float liftWeight;  // 0.44 L N: extra gain for loud samples
    };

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
        unchanged and leaves the state alone. */
    void process (float* samples, const Constants* constants, int numSamples) noexcept;

    /** Both channels of a stereo run at once: the two channels' recursions are
        independent, so interleaving them lets the processor overlap them. */
    static void processPair (DensitySection& first, DensitySection& second, float* firstSamples, float* secondSamples,
                             const Constants* constants, int numSamples) noexcept;

    float lowpassState() const noexcept { return lowpass; }

private:
    float lowpass = 0.0f;
    float lowpassCoeff = 0.0f;
};
} // namespace velvet
