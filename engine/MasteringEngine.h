#pragma once

#include "engine/Controls.h"
#include "engine/LimiterStage.h"
#include "engine/SignalChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velvet
{
/** The whole audio path behind the processor: the 4x oversampled tone chain,
    then the limiter stage at the host rate. Driven with plain Controls; knows
    nothing of parameters or hosts. */
class MasteringEngine
{
public:
    /** Message thread, audio stopped. Prepares for sampleRate (Hz), numChannels
        (1 or 2) and chunks of up to maxBlockSize samples (held to
        1..LimiterEngine::maxFramesLimit), starting the controls at the given
        values without a ramp. A rate that is not finite and positive leaves the
        engine unprepared. Allocates. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels, const Controls& controls);

    /** Message thread, audio stopped: frees the oversampling buffers; the
        engine then leaves audio alone until the next prepare. */
    void release() noexcept;

    bool isPrepared() const noexcept { return chain.isPrepared(); }

    /** The delay process() adds, in host samples (0 while unprepared). */
    int latencySamples() const noexcept { return chain.latencySamples(); }

    /** The longest chunk process() works in one piece, in samples. */
    int maxChunkSize() const noexcept { return maxChunk; }

    /** Audio thread: runs a chunk in place with this chunk's controls (a
        changed chain control glides over 25 ms) and returns the limiter's gain
        reduction, 0..1 (0 while it is off). A buffer longer than maxChunkSize()
        is worked in pieces of that size, returning the deepest reduction.
        Delays the audio by latencySamples(); does nothing while unprepared.
        No allocation, no lock. */
    float process (juce::AudioBuffer<float>& chunk, const Controls& controls) noexcept;

    const SignalChain& signalChain() const noexcept { return chain; }
    const LimiterStage& limiterStage() const noexcept { return limiter; }

private:
    float processPiece (juce::AudioBuffer<float>& piece, const Controls& controls) noexcept;

    SignalChain chain;
    LimiterStage limiter;
    int maxChunk = 1;
    bool firstPieceSincePrepare = false;
};
} // namespace velvet
