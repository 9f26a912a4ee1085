#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velvet
{
/** Noise-shaped dither for interleaved float audio, at most 2^-16 in
    magnitude: uniform noise from a deterministic generator, shaped by a
    -48 dB, 3-octave-wide notch at 3 kHz and added identically to every
    channel of a frame, while the signal is scaled by 1 - 2^-16 so that a
    full-scale sample stays within +-1.

    Generator and filter run on across blocks; prepare() restarts them, so the
    sequence after every prepare() is the same. Every frame, also in one-frame
    blocks, takes a fresh draw: the result does not depend on how a stream is
    cut into blocks. One thread at a time; only prepare() allocates. */
class ShapedDither
{
public:
    /** The shaping filter's coefficients, a0 normalised to 1. */
    struct Coefficients
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    /** Seeded, filter zero, no capacity. */
    ShapedDither();

    /** Designs the shaping filter for sampleRate (Hz), clears it, reseeds the
        generator and makes room for blocks of up to maxFrames frames.
        Allocates. Throws the rate error of validatedRate(); on failure nothing
        changes. */
    void prepare (double sampleRate, std::size_t maxFrames);

    /** Dithers frames x channels interleaved samples in place. Real-time safe.
        Throws std::invalid_argument "channels" (other than 1 or 2, checked
        first, also for 0 frames), std::invalid_argument "null audio" or
        std::length_error "dither block exceeds prepared capacity"; a failing
        call changes nothing. */
    void process (float* interleaved, std::size_t frames, unsigned channels);

    /** One raw draw of the generator, uniform in [-1, 1), before shaping. */
    float nextNoise() noexcept;

    const Coefficients& coefficients() const noexcept { return coeffs; }
    std::size_t maxFrames() const noexcept { return noiseBuffer.size(); }

private:
    void reseed() noexcept;

    // Subtract-with-borrow words and the congruential state.
    std::uint32_t swbWords[3] {};
    std::uint32_t swbBorrow = 0;
    std::uint32_t lcgState = 0;

    Coefficients coeffs;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    std::vector<float> noiseBuffer;
};
} // namespace velvet
