#pragma once

#include "dsp/ReconstructionResampler.h"
#include "dsp/ShapedDither.h"

#include <array>
#include <cstddef>
#include <vector>

namespace velvet
{
/** The mastering limiter at the end of the chain: one or two channels of
    interleaved float audio, processed in place.

    Per frame: channel trims, a level envelope on the louder channel, a 50:1
    gain curve above the squared threshold gain, a make-up gain applied twice
    and a hard ceiling. Options: a soft-knee stage plus the plain stage at
    twice the rate between reconstruction resamplers (slot 7), and shaped
    dither on the output (slot 8).

    Driven through ten integer slots; levels are in hundredths of a decibel.
    Envelope and gain arithmetic is double on float storage. One thread at a
    time; nothing but prepare() allocates. Misuse throws a standard exception
    whose what() is a short fixed text, and a failing call changes nothing. */
class LimiterEngine
{
public:
    /** The parameter slots. Values are clamped into each slot's range. */
    enum Slot : std::size_t
    {
        threshold = 0,      ///< -3000..0, default -200: detection threshold, hundredths of a dB
        reserved1 = 1,      ///< -3000..0, default -200: stored only
        release = 2,        ///< 1..100000, default 100: larger is a slower envelope rise
        trimLeft = 3,       ///< -3000..0, default 0: gain of channel 0 before detection, hundredths of a dB
        trimRight = 4,      ///< -3000..0, default 0: gain of channel 1 before detection, hundredths of a dB
        reserved5 = 5,      ///< 0..1, default 1: stored only
        ceiling = 6,        ///< -3000..0, default 0: output ceiling, hundredths of a dB; also enters the make-up
        reconstruction = 7, ///< 0..1, default 0: 1 runs the gain stages at twice the rate
        ditherOff = 8,      ///< 0..1, default 1: 0 adds shaped dither to the output
        reserved9 = 9,      ///< 0..11, default 0: stored only
    };

    static constexpr std::size_t numSlots = 10;

    /** The largest maxFrames that prepare() accepts (2^20). */
    static constexpr std::size_t maxFramesLimit = 1048576;

    /** Values derived from the slots and the sample rate; exposed for tests and tools. */
    struct Coefficients
    {
        std::array<double, 2> trimGain { 0.0, 0.0 };
        double thresholdSquared = 0.0;
        double thresholdCubed = 0.0;
        double riseCoeff = 0.0;
        double riseCoeffOversampled = 0.0;
        double limitScale = 0.0;
        double kneeLow = 0.0;
        double kneeHigh = 0.0;
        double makeup = 0.0;
        float ceilingGain = 0.0f;
    };

    /** Slots at their defaults, 44100 Hz, mono, not prepared. */
    LimiterEngine();

    LimiterEngine (const LimiterEngine&) = delete;
    LimiterEngine& operator= (const LimiterEngine&) = delete;

    /** Prepares for a sample rate (Hz, 8000..384000, kept rounded to single
        precision), 1 or 2 channels and blocks of up to maxFrames frames
        (1..1048576). Sizes every buffer, configures the resamplers and the
        dither, recomputes the coefficients, clears envelopes and meter.
        Slots keep their values. Allocates: call while no process() can run.
        Throws std::invalid_argument "channels", "maximum frames" or
        "supported reconstruction rates: 8000..384000 Hz"; on failure the
        engine is unchanged. */
    void prepare (double sampleRate, int numChannels, std::size_t maxFrames);

    /** Stores value, clamped to the slot's range, and marks the coefficients
        dirty (also when the value is unchanged), so the next process() or
        reset() recomputes them. The envelopes carry on across the write, so a
        host can ride the threshold or release smoothly; only a write that
        changes the reconstruction mode restarts them from 0.
        Audio thread safe. Throws std::out_of_range "parameter ID" for slot > 9. */
    void setParameter (std::size_t slot, int value);

    /** The stored (clamped) value of a slot. Throws std::out_of_range
        "parameter ID" for slot > 9. */
    int getParameter (std::size_t slot) const;

    /** Recomputes the coefficients if a slot was written, then clears both
        envelopes and sets minGain() to 1. Works before prepare() (at 44100 Hz).
        Audio thread safe. */
    void reset();

    /** Sets minGain() to 1. Audio thread safe. */
    void resetMeters() noexcept;

    /** Limits `frames` frames of interleaved audio in place (frame i, channel
        ch at index i * channels + ch) and lowers minGain() to the smallest
        gain applied. Audio thread, no allocation. Plain mode adds no latency;
        the oversampled mode delays the output by the resamplers' delay
        (58 samples at 44100 Hz), which is neither reported nor compensated.
        Returns at once for 0 frames. Throws std::logic_error "prepare must be
        called", std::invalid_argument "null audio", std::length_error "audio
        block exceeds prepared capacity" or std::invalid_argument "finite audio
        required" (any NaN or infinite sample); then neither the buffer nor the
        engine has changed. */
    void process (float* interleaved, std::size_t frames);

    /** The meter: the smallest gain (linear, 0..1) applied to any sample since
        the last resetMeters(), reset() or prepare(); 1 means no reduction. */
    float minGain() const noexcept { return minimumGain; }

    /** Read-only views for tests, tools and the processor. */
    double sampleRate() const noexcept { return rate; }
    unsigned channels() const noexcept { return numChannels; }
    std::size_t maxFrames() const noexcept { return frameCapacity; }
    bool isPrepared() const noexcept { return prepared; }
    bool coefficientsAreDirty() const noexcept { return coefficientsDirty; }
    const Coefficients& coefficients() const noexcept { return coeffs; }
    double envelope() const noexcept { return envelopePlain; }
    double oversampledEnvelope() const noexcept { return envelopeOversampled; }

private:
    void recomputeCoefficients();
    void clearEnvelopes() noexcept;
    template <unsigned numCh> void processPlain (float* x, std::size_t frames) noexcept;
    void processOversampled (float* x, std::size_t frames);

    std::array<int, numSlots> slots;

    double rate = 44100.0;
    unsigned numChannels = 1;
    std::size_t frameCapacity = 0;
    bool prepared = false;
    bool coefficientsDirty = true;

    Coefficients coeffs;
    double envelopePlain = 0.0;
    double envelopeOversampled = 0.0;
    float minimumGain = 1.0f;

    std::array<std::vector<float>, 2> channelBuffers;
    std::array<std::vector<float>, 2> upsampledBuffers;
    std::vector<float> gainTrace; // pairs: gain applied to channel 0 and 1 at each frame

    std::array<ReconstructionResampler, 2> upsamplers;
    std::array<ReconstructionResampler, 2> downsamplers;
    ShapedDither dither;
};
} // namespace velvet
