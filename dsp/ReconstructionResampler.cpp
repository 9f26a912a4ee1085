#include "dsp/ReconstructionResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace velvet
{
namespace
{
constexpr double pi = 3.14159265358979323846;

/** Sums kernel[t] * window[t + g * stride] for G outputs at once. Every
    output keeps its own sum in double, t ascending, so the result is the same
    as one output at a time; the independent sums only let the CPU overlap them. */
template <std::size_t G>
inline void dotProducts (const float* kernel, const float* window, std::size_t stride,
                         std::size_t taps, double (&acc)[G]) noexcept
{
    for (std::size_t g = 0; g < G; ++g)
        acc[g] = 0.0;

    for (std::size_t t = 0; t < taps; ++t)
    {
        const double k = kernel[t];
        for (std::size_t g = 0; g < G; ++g)
            acc[g] += k * (double) window[t + g * stride];
    }
}
} // namespace

double validatedRate (double rate)
{
    if (! std::isfinite (rate) || rate < 8000.0 || rate > 384000.0)
        throw std::invalid_argument ("supported reconstruction rates: 8000..384000 Hz");

    return (double) (float) rate;
}

double ReconstructionResampler::cutoffFrequency (double sampleRate)
{
    return validatedRate (sampleRate) * 0.48 - 88.999999999997;
}

void ReconstructionResampler::prepare (double sampleRate, bool upsampler)
{
    const double fs = validatedRate (sampleRate);
    const double b = upsampler ? fs : 2.0 * fs; // rate of the samples the kernels see
    const std::uint32_t newUp = upsampler ? 2u : 1u;
    const std::uint32_t newDown = upsampler ? 1u : 2u;

    const auto n = (std::size_t) (std::uint64_t) (std::sqrt (std::log (std::pow (10.0, 0.1)) / pi) / 205.0 * b + 1.0);
    const double fc = cutoffFrequency (fs);

    std::vector<std::vector<float>> newKernels (newUp, std::vector<float> (n, 0.0f));

    for (std::uint32_t p = 0; p < newUp; ++p)
    {
        const std::uint32_t pm = p * newDown;
        const double f = std::fmod ((double) pm / (double) newUp, 1.0);

        for (std::size_t t = 0; t < n; ++t)
        {
            const double h = (std::floor ((double) n * 0.5) + f - (double) t) / b;
            const double a = h * 2.0 * pi * fc;
            const double s = std::abs (a) < 1e-50 ? 1.0 : std::sin (std::fmod (a, 2.0 * pi)) / a;
            const double u = (h + h) * 205.0;
            const double window = std::exp (u * -pi * u);
            newKernels[p][t] = (float) (window * s * 2.0 * fc / b);
        }
    }

    std::vector<float> newHistory (n - 1 + stretchLength, 0.0f);

    // Nothing above has touched the object; commit without any further failure.
    up = newUp;
    down = newDown;
    numTaps = n;
    phaseKernels.swap (newKernels);
    history.swap (newHistory);
}

std::size_t ReconstructionResampler::outputCount (std::size_t inCount) const noexcept
{
    return (inCount * up + down - 1) / down;
}

std::size_t ReconstructionResampler::process (const float* in, std::size_t inCount, float* out, std::size_t outCapacity)
{
    if (numTaps == 0)
        throw std::logic_error ("resampler not prepared");

    const std::size_t count = outputCount (inCount);

    if (outCapacity < count)
        throw std::length_error ("resampler output capacity");

    if (inCount == 0)
        return 0;

    if (in == nullptr || out == nullptr)
        throw std::invalid_argument ("null audio");

    static_assert (stretchLength % 2 == 0, "a downsampler's outputs fall on even inputs of each stretch");
    const std::size_t n = numTaps;
    const std::size_t keep = n - 1;
    float* const line = history.data(); // [keep samples of history][up to stretchLength new samples]
    std::size_t produced = 0;

    // Input is taken in stretches; an output whose newest sample is input
    // `pos` reads line[pos - start .. pos - start + n), start being the first
    // input of the current stretch.
    for (std::size_t start = 0; start < inCount; start += stretchLength)
    {
        const std::size_t length = std::min (stretchLength, inCount - start);
        std::memcpy (line + keep, in + start, length * sizeof (float));

        if (up == 2)
        {
            // Both phases of input pos share its window.
            const float* k0 = phaseKernels[0].data();
            const float* k1 = phaseKernels[1].data();
            std::size_t j = 0;

            for (; j + 4 <= length; j += 4)
            {
                double a0[4], a1[4];
                dotProducts<4> (k0, line + j, 1, n, a0);
                dotProducts<4> (k1, line + j, 1, n, a1);
                for (std::size_t g = 0; g < 4; ++g)
                {
                    out[produced++] = (float) a0[g];
                    out[produced++] = (float) a1[g];
                }
            }

            for (; j < length; ++j)
            {
                double a0[1], a1[1];
                dotProducts<1> (k0, line + j, 1, n, a0);
                dotProducts<1> (k1, line + j, 1, n, a1);
                out[produced++] = (float) a0[0];
                out[produced++] = (float) a1[0];
            }
        }
        else
        {
            // Outputs at the even input positions of this call; stretches
            // start at even positions, so those are the even j.
            const float* k = phaseKernels[0].data();
            std::size_t j = 0;

            for (; j + 14 < length; j += 16)
            {
                double acc[8];
                dotProducts<8> (k, line + j, 2, n, acc);
                for (double v : acc)
                    out[produced++] = (float) v;
            }

            for (; j < length; j += 2)
            {
                double acc[1];
                dotProducts<1> (k, line + j, 2, n, acc);
                out[produced++] = (float) acc[0];
            }
        }

        std::memmove (line, line + length, keep * sizeof (float));
    }

    return produced;
}
} // namespace velvet
