#pragma once

#include "dsp/LimiterEngine.h"
#include "engine/Controls.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace velvet
{
/** The final limiter at the host rate: drives the LimiterEngine from the
    limiter's switch, threshold and release and reports its gain reduction.

    If the engine refuses a preparation (channel count, sample rate or block
    size it cannot handle), the stage stays out of the chain until a
    preparation it accepts: audio passes it unchanged and the reported gain
    reduction is 0. */
class LimiterStage
{
public:
    /** Message thread, audio stopped: prepares the engine for the host rate
        (Hz), the channel count and chunks of up to maxBlockSize samples, in
        plain mode without dither. Allocates; never throws. */
    void prepare (double sampleRate, int numChannels, int maxBlockSize) noexcept;

    /** Audio thread, once per chunk before the chain runs: takes the switch,
        threshold (dB) and release, resets the engine when it has just been
        switched on, and writes a slot only when its rounded value changed. */
    void control (const Controls& controls) noexcept;

    /** Audio thread, after the downsampling: limits the chunk in place while
        the limiter is on (non-finite samples enter as 0). Returns the gain
        reduction to publish: 1 - the engine's smallest gain, 0 while off.
        No latency. */
    float process (juce::AudioBuffer<float>& chunk) noexcept;

    /** True while the last preparation was accepted. */
    bool isAvailable() const noexcept { return available; }
    bool isOn() const noexcept { return available && limiterOn; }
    const LimiterEngine& engine() const noexcept { return limiter; }

private:
    LimiterEngine limiter;
    std::vector<float> interleaved;
    int limiterChannels = 0;
    bool limiterWasOn = false;
    bool limiterOn = false;
    bool available = false;
};
} // namespace velvet
