#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velvet
{
/** The sample-rate check shared by the plain DSP units. Returns the rate
    rounded to single precision (44100.3 becomes 44100.30078125). Throws
    std::invalid_argument "supported reconstruction rates: 8000..384000 Hz"
    when the rate is not finite or outside 8000..384000 Hz (both ends pass). */
double validatedRate (double rate);

/** A 2x polyphase resampler for one channel of float audio: Gaussian-windowed
    sinc kernels, designed in double and stored as float, each output summed
    in double from the oldest to the newest sample.

    Built as an upsampler (2 outputs per input) or a downsampler (1 output per
    2 inputs). The upsampler delays by N - 1 - floor(N / 2) input samples
    (29 at 44100 Hz), the downsampler likewise at its input rate (58 at
    88200 Hz). Only the input history carries over between calls; every call
    starts at output phase 0, so a downsampler stays aligned only when fed
    even counts. One thread at a time; only prepare() allocates. */
class ReconstructionResampler
{
public:
    ReconstructionResampler() = default;

    /** Designs the kernels for the host rate sampleRate (Hz) and the direction,
        and clears the history. Allocates. Throws the rate error of
        validatedRate(); on failure nothing changes. */
    void prepare (double sampleRate, bool up);

    /** The kernels' cutoff (Hz) for a host rate: 0.48 x rate - 89 Hz, in both
        directions. Throws the rate error of validatedRate(). */
    static double cutoffFrequency (double sampleRate);

    /** The output count for inCount inputs: ceil (inCount * L / M). */
    std::size_t outputCount (std::size_t inCount) const noexcept;

    /** Consumes all inCount samples of `in` and writes outputCount (inCount)
        samples to `out`, returning that count. Real-time safe.
        Throws std::logic_error "resampler not prepared", std::length_error
        "resampler output capacity" when outCapacity is too small, or
        std::invalid_argument "null audio" for a null buffer with samples to
        move; a failing call changes nothing. */
    std::size_t process (const float* in, std::size_t inCount, float* out, std::size_t outCapacity);

    std::uint32_t upFactor() const noexcept { return up; }
    std::uint32_t downFactor() const noexcept { return down; }
    /** Kernel length N; 0 until prepared. */
    std::size_t taps() const noexcept { return numTaps; }
    /** The kernels, one per output phase. */
    const std::vector<std::vector<float>>& kernels() const noexcept { return phaseKernels; }

private:
    // The history is kept linear: the last N - 1 inputs followed by room for a
    // stretch of new ones, so every output is one straight dot product.
    static constexpr std::size_t stretchLength = 256;

    std::uint32_t up = 1, down = 1;
    std::size_t numTaps = 0;
    std::vector<std::vector<float>> phaseKernels;
    std::vector<float> history;
};
} // namespace velvet
