#include "dsp/ShapedDither.h"

#include "dsp/ReconstructionResampler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velvet
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double noiseStep = 1.0 / 65536.0;                 // 2^-16, the largest dither value
constexpr double signalScale = 0.9999847412109375;          // 1 - 2^-16: keeps full scale within +-1
constexpr double shapedNoiseScale = 1.549079418182373;      // brings the notched noise to about full range
} // namespace

ShapedDither::ShapedDither()
{
    reseed();
}

void ShapedDither::reseed() noexcept
{
    swbWords[0] = 0xcccd4c2eu;
    swbWords[1] = 0x19991a0eu;
    swbWords[2] = 0xe66698dau;
    swbBorrow = 1;
    lcgState = 0x98948e2cu;
}

void ShapedDither::prepare (double sampleRate, std::size_t maxFrames)
{
    const double fs = validatedRate (sampleRate);

    // Peaking equaliser: centre 3 kHz, -48 dB, 3 octaves wide.
    const double w0 = 3000.0 / (fs * 0.5) * pi;
    const double a = std::sqrt (0.003981071705535);
    const double alpha = std::sin (w0) * std::sinh (std::log (2.0) * 0.5 * w0 / std::sin (w0) * 3.0);
    const double a0 = 1.0 + alpha / a;

    Coefficients c;
    c.b0 = (float) ((1.0 + alpha * a) / a0);
    c.b1 = (float) (-2.0 * std::cos (w0) / a0);
    c.a1 = c.b1;
    c.b2 = (float) ((1.0 - alpha * a) / a0);
    c.a2 = (float) ((1.0 - alpha / a) / a0);

    std::vector<float> buffer (maxFrames, 0.0f);

    coeffs = c;
    x1 = x2 = y1 = y2 = 0.0f;
    reseed();
    noiseBuffer.swap (buffer);
}

float ShapedDither::nextNoise() noexcept
{
    // Subtract-with-borrow over three words plus a congruential sequence,
    // all modulo 2^32; the comparison is signed.
    std::uint32_t t = swbWords[1] - swbWords[2] - swbBorrow;
    const bool notPositive = (std::int32_t) t <= 0;
    swbBorrow = notPositive ? 1u : 0u;
    if (notPositive)
        t -= 18u;

    swbWords[2] = swbWords[1];
    swbWords[1] = swbWords[0];
    swbWords[0] = t;

    lcgState = lcgState * 69069u + 1013904243u;

    const auto s = (std::int32_t) (t + lcgState);
    return (float) ((double) s * (1.0 / 2147483648.0));
}

void ShapedDither::process (float* x, std::size_t frames, unsigned channels)
{
    if (channels != 1 && channels != 2)
        throw std::invalid_argument ("channels");

    if (frames == 0)
        return;

    if (x == nullptr)
        throw std::invalid_argument ("null audio");

    if (frames > noiseBuffer.size())
        throw std::length_error ("dither block exceeds prepared capacity");

    // Every frame takes a fresh draw, one-frame blocks included: feeding a
    // held value into the notch would turn the dither of a stream cut into
    // single frames into a slowly settling offset instead of noise.
    for (std::size_t i = 0; i < frames; ++i)
        noiseBuffer[i] = nextNoise();

    const Coefficients c = coeffs;

    for (std::size_t i = 0; i < frames; ++i)
    {
        const float v = noiseBuffer[i];
        const double y = (double) c.b0 * v + (double) c.b1 * x1 + (double) c.b2 * x2
                         - (double) c.a1 * y1 - (double) c.a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = (float) y;

        const double q = std::clamp ((double) y1 * shapedNoiseScale, -1.0, 1.0);
        noiseBuffer[i] = (float) (q * noiseStep);
    }

    for (std::size_t i = 0; i < frames; ++i)
        for (unsigned ch = 0; ch < channels; ++ch)
        {
            float& sample = x[i * channels + ch];
            sample = (float) ((double) sample * signalScale + (double) noiseBuffer[i]);
        }
}
} // namespace velvet
