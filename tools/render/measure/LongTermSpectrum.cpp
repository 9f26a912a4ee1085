#include "measure/LongTermSpectrum.h"

#include <cmath>
#include <algorithm>
#include <limits>

namespace velvet::render
{
namespace
{
    constexpr int order = 14, frameSize = 1 << order;

    /** An in-place radix-2 FFT of one size, in single precision with the
        real and imaginary parts in separate arrays and each stage's
        twiddles side by side, so that the compiler vectorises its inner
        loop (five times faster than a loop over std::complex<double>). The
        renderer links no DSP module of the framework, and one transform of
        one size is all it needs. */
    class Transform
    {
    public:
        Transform() : reversed ((size_t) frameSize), cosines ((size_t) frameSize), sines ((size_t) frameSize)
        {
            for (int i = 0; i < frameSize; ++i)
            {
                int r = 0;
                for (int b = 0; b < order; ++b)
                    if ((i & (1 << b)) != 0)
                        r |= 1 << (order - 1 - b);
                reversed[(size_t) i] = r;
            }

            // Stage `half`'s twiddles sit at [half, 2 half).
            for (int half = 1; half < frameSize; half <<= 1)
                for (int k = 0; k < half; ++k)
                {
                    const auto angle = -juce::MathConstants<double>::pi * k / half;
                    cosines[(size_t) (half + k)] = (float) std::cos (angle);
                    sines[(size_t) (half + k)] = (float) std::sin (angle);
                }
        }

        void run (float* re, float* im) const
        {
            for (int i = 0; i < frameSize; ++i)
            {
                const auto j = reversed[(size_t) i];
                if (i < j)
                {
                    std::swap (re[i], re[j]);
                    std::swap (im[i], im[j]);
                }
            }

            for (int half = 1; half < frameSize; half <<= 1)
            {
                const auto* wr = cosines.data() + half;
                const auto* wi = sines.data() + half;

                for (int start = 0; start < frameSize; start += 2 * half)
                {
                    auto* ar = re + start;
                    auto* ai = im + start;
                    auto* br = ar + half;
                    auto* bi = ai + half;

                    for (int k = 0; k < half; ++k)
                    {
                        const auto xr = br[k] * wr[k] - bi[k] * wi[k], xi = br[k] * wi[k] + bi[k] * wr[k];
                        const auto er = ar[k], ei = ai[k];
                        ar[k] = er + xr;
                        ai[k] = ei + xi;
                        br[k] = er - xr;
                        bi[k] = ei - xi;
                    }
                }
            }
        }

    private:
        std::vector<int> reversed;
        std::vector<float> cosines, sines;
    };
}

const std::vector<double>& thirdOctaveCentresHz()
{
    static const auto centres = []
    {
        std::vector<double> c;
        for (int band = 13; band <= 43; ++band)   // 20 Hz .. 20 kHz
            c.push_back (std::pow (10.0, band / 10.0));
        return c;
    }();

    return centres;
}

std::vector<float> longTermSpectrumDb (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto& centres = thirdOctaveCentresHz();
    const int channels = audio.getNumChannels(), total = audio.getNumSamples();

    std::vector<float> window ((size_t) frameSize);
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / frameSize));

    const Transform transform;
    std::vector<float> real ((size_t) frameSize), imaginary ((size_t) frameSize);

    // Two channels go through one transform as its real and imaginary parts;
    // their power summed is (|Z[k]|^2 + |Z[N-k]|^2) / 2.
    std::vector<double> binPower ((size_t) frameSize / 2 + 1, 0.0);
    double usedWindowPower = 0.0;   // the last frame, cut short, weighs less

    for (int start = 0; start < total; start += frameSize)
    {
        const int count = juce::jmin (frameSize, total - start);

        for (int first = 0; first < channels; first += 2)
        {
            const auto* re = audio.getReadPointer (first, start);
            const auto* im = first + 1 < channels ? audio.getReadPointer (first + 1, start) : nullptr;

            std::fill (real.begin(), real.end(), 0.0f);
            std::fill (imaginary.begin(), imaginary.end(), 0.0f);
            for (int i = 0; i < count; ++i)
                real[(size_t) i] = re[i] * window[(size_t) i];
            if (im != nullptr)
                for (int i = 0; i < count; ++i)
                    imaginary[(size_t) i] = im[i] * window[(size_t) i];

            transform.run (real.data(), imaginary.data());

            const auto power = [&] (size_t k) { return (double) real[k] * real[k] + (double) imaginary[k] * imaginary[k]; };
            for (size_t k = 0; k < binPower.size(); ++k)
                binPower[k] += im != nullptr ? 0.5 * (power (k) + power ((frameSize - k) % frameSize)) : power (k);
        }

        for (int i = 0; i < count; ++i)
            usedWindowPower += (double) window[(size_t) i] * window[(size_t) i];
    }

    // One-sided, per sample, per channel: a band's mean square.
    const auto scale = 2.0 / ((double) frameSize * juce::jmax (1.0e-9, usedWindowPower) * channels);
    const auto binWidth = sampleRate / frameSize;
    std::vector<float> bands;

    for (const auto centre : centres)
    {
        const auto low = centre * std::pow (2.0, -1.0 / 6.0);
        const auto high = juce::jmin (sampleRate / 2.0, centre * std::pow (2.0, 1.0 / 6.0));
        double power = 0.0;

        if (centre < sampleRate / 2.0)
            for (auto k = (size_t) juce::jmax (1.0, std::floor (low / binWidth)); k < binPower.size() && (double) k * binWidth - binWidth / 2.0 < high; ++k)
            {
                const auto from = juce::jmax (low, ((double) k - 0.5) * binWidth), to = juce::jmin (high, ((double) k + 0.5) * binWidth);
                if (to > from)
                    power += binPower[k] * (to - from) / binWidth;
            }

        bands.push_back (power > 0.0 ? (float) (10.0 * std::log10 (power * scale)) : -std::numeric_limits<float>::infinity());
    }

    return bands;
}
} // namespace velvet::render
