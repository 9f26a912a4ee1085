#pragma once

#include <array>

namespace velvet
{
/** Transient shaper: multiplies each sample by a gain of 1 or more built from
    the ratio of a fast (1.2 ms) to a slow (35 ms) envelope of its own input,
    shaped by gates on the level of the chain's gained input and its 15 ms
    average, and softly limited above a set point. One instance per channel,
    run at the oversampled rate on the audio thread; no latency. Its envelopes
    only move while the amount is above 0. */
class AttackSection
{
public:
    /** Per oversampled sample, shared by the channels (T = float), or for
        four samples in lanes. */
    template <typename T>
    struct ConstantsOf
    {
        T amount;        // P, 0..1
        T loudBlend;     // E = clamp01 ((P - 0.4) / 0.35), also sets the output compensation
        T spread;        // Sp = clamp01 ((P - 0.25) / 0.35)
        T snapWeight;    // Zc = 1 - 0.42 clamp01 ((P - 0.22) / 0.53)
        T attackBlend;   // ab = 0.45 (1 - Zc)
        T softLimit;     // am = (0.75 E^3 + 0.25) E 0.82
        T p5, p22;       // 5 P^3 and 2.2 P^3
        T p65, p7;       // 0.65 P and 0.7 P
    };
    using Constants = ConstantsOf<float>;

    static Constants constantsFor (float amount) noexcept;

    /** The gain for one sample from the transient ratio M (0..1.2), the
        gained chain input's level ax = |x| and the average level U as it stood
        before this sample. Never below 1. */
    static float gain (const Constants& constants, float transientRatio, float inputLevel, float averageLevel) noexcept;

    /** Message thread, audio stopped: the three followers for the oversampled
        rate in Hz; clears the envelopes. */
    void prepare (double oversampledRate);

    /** Audio thread: clears the three envelopes, keeping their coefficients. */
    void reset() noexcept { fast = slow = level = 0.0f; }

    /** One sample y of the section input with x, the chain's gained input at
        the same position; to be called only while the amount is above 0. */
    float process (float y, float x, const Constants& constants) noexcept;

    /** A run of samples in place, with the matching gained chain inputs; a
        sample whose amount is not above 0 passes unchanged and leaves the
        envelopes alone. `steady`: constants[0] holds for every sample. */
    void process (float* samples, const float* gainedInput, const Constants* constants, int numSamples, bool steady = false) noexcept;

    /** Both channels of a stereo run at once, with the same result as two single runs. */
    static void processPair (AttackSection& first, AttackSection& second, float* firstSamples, float* secondSamples,
                             const float* firstGainedInput, const float* secondGainedInput, const Constants* constants,
                             int numSamples, bool steady = false) noexcept;

    float fastEnvelope() const noexcept { return fast; }
    float slowEnvelope() const noexcept { return slow; }
    float averageLevel() const noexcept { return level; }

    // The split used by the runs: the envelopes advanced by one sample,
    // giving the fast and slow envelopes, the level ax and the average U
    // before the sample; then the output from them (T = float or Lanes).
    static constexpr std::size_t numFeatures = 4;
    std::array<float, numFeatures> advance (float y, float x) noexcept;
    /** advance for both channels of a stereo pair over n samples, the four
        envelopes in the lanes of one register and both averages in another:
        the same bits as advance. */
    static void advanceBoth (AttackSection& first, AttackSection& second, const float* firstSamples, const float* secondSamples,
                             const float* firstInputs, const float* secondInputs, int n,
                             float (*firstFeatures)[64], float (*secondFeatures)[64]) noexcept;
    template <typename T, typename K>
    static T output (const K& constants, T y, const std::array<T, numFeatures>& envelopesAndLevels) noexcept;

private:
    float fast = 0.0f, slow = 0.0f, level = 0.0f;
    float fastCoeff = 0.0f, slowCoeff = 0.0f, levelCoeff = 0.0f;
};
} // namespace velvet
