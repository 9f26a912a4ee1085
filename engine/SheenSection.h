#pragma once

#include "engine/Biquad.h"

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
    /** Per oversampled sample, shared by the channels. */
    struct Constants
    {
        float amount;           // S, 0..1
        float saturatedWeight;  // w: the saturated highs
        float directWeight;     // d: the dry signal
        float bandWeight;       // b: the 3300 Hz band
    };

    static Constants constantsFor (float amount) noexcept;

    /** Message thread, audio stopped: designs both filters for the oversampled
        rate in Hz and clears them. */
    void prepare (double oversampledRate);

    /** Audio thread: clears both filters, keeping their designs. */
    void reset() noexcept;

    /** One sample; to be called only while the amount is above 0. */
    float process (float y, const Constants& constants) noexcept;

    /** A run of samples in place; a sample whose amount is not above 0 passes
        unchanged and leaves the filters alone. */
    void process (float* samples, const Constants* constants, int numSamples) noexcept;

    /** Both channels of a stereo run at once: the two channels' recursions are
        independent, so interleaving them lets the processor overlap them. */
    static void processPair (SheenSection& first, SheenSection& second, float* firstSamples, float* secondSamples,
                             const Constants* constants, int numSamples) noexcept;

private:
    Biquad highpass;
    Biquad band;
};
} // namespace velvet
