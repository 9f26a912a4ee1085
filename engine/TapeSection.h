#pragma once

namespace velvet
{
/** Tape warmth: a static saturator without memory. A driven tanh divided by
    its drive with a make-up gain, plus a share (1 - T) of what a plain tanh
    takes away, so the curve starts at the identity. Audio thread, any rate,
    no latency, no state. */
class TapeSection
{
public:
    /** Per oversampled sample, shared by the channels (T = float), or for
        four samples in lanes. */
    template <typename T>
    struct ConstantsOf
    {
        T amount;  // T, 0..1
        T drive;   // 1 + 0.85 T
        T makeup;  // 1 + (0.68 - 0.14 T) T, the small-signal gain
        T residue; // 1 - T
    };
    using Constants = ConstantsOf<float>;

    static Constants constantsFor (float amount) noexcept;

    /** One sample; to be called only while the amount is above 0. */
    static float process (float y, const Constants& constants) noexcept;

    /** A run of samples in place, four at a time in SSE lanes with the bits of
        the single-sample step; a sample whose amount is not above 0 passes
        unchanged. `steady`: constants[0] holds for every sample. */
    static void process (float* samples, const Constants* constants, int numSamples, bool steady = false) noexcept;
};
} // namespace velvet
