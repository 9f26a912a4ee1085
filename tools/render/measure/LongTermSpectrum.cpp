/*
 * Averages the power spectrum of a whole buffer and gathers it into third-octave bands. Frames
 * follow each other without overlap; each is windowed, transformed and added to one running power
 * per bin, two channels to a transform. The window power really used is summed alongside, and the
 * final scale divides by it. Only then are the bins shared out among the bands and turned into
 * decibels.
 */
#include "measure/LongTermSpectrum.h"

#include <cmath>
#include <complex>
#include <limits>

namespace velvet::render
{
namespace
{
    constexpr int order = 14, frameSize = 1 << order;

    /** In-place radix-2 FFT. The renderer links no DSP module of the
        framework, and one transform of one size is all it needs. */
    void transform (std::vector<std::complex<double>>& data, const std::vector<std::complex<double>>& twiddles)
    {
        const auto n = data.size();

        // Reorders the data by reversed index bits, as the in-place butterflies below need. j
        // counts upwards with its bits mirrored: for n = 8 it runs 4, 2, 6, 1, 5, 3, 7. This works
        // only when n is a power of two.
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            auto bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;

            // Swapping only when i is below j exchanges each pair once; without the test the
            // second visit would undo the first.
            if (i < j)
                std::swap (data[i], data[j]);
        }

        for (size_t length = 2; length <= n; length <<= 1)
        {
            // One twiddle table made for the full size serves every stage: shorter stages step
            // through it in larger strides.
            const auto stride = n / length;

            for (size_t start = 0; start < n; start += length)
                for (size_t k = 0; k < length / 2; ++k)
                {
                    const auto even = data[start + k];
                    const auto odd = data[start + k + length / 2] * twiddles[k * stride];
                    data[start + k] = even + odd;
                    data[start + k + length / 2] = even - odd;
                }
        }
    }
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

    std::vector<double> window ((size_t) frameSize);
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / frameSize);

    std::vector<std::complex<double>> twiddles ((size_t) frameSize / 2), data ((size_t) frameSize);
    for (size_t k = 0; k < twiddles.size(); ++k)
        twiddles[k] = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * (double) k / frameSize);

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

            for (int i = 0; i < frameSize; ++i)
                data[(size_t) i] = i < count ? std::complex<double> (re[i] * window[(size_t) i], im != nullptr ? im[i] * window[(size_t) i] : 0.0)
                                             : std::complex<double>();

            transform (data, twiddles);

            for (size_t k = 0; k < binPower.size(); ++k)
            {
                // The modulo makes bin 0 its own mirror; index frameSize would lie past the end.
                const auto mirrored = data[(frameSize - k) % frameSize];
                binPower[k] += im != nullptr ? 0.5 * (std::norm (data[k]) + std::norm (mirrored)) : std::norm (data[k]);
            }
        }

        // Counted once per frame, not per channel, because the scale divides by the channel count
        // separately.
        for (int i = 0; i < count; ++i)
            usedWindowPower += window[(size_t) i] * window[(size_t) i];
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

        // Bin k stands for the range half a bin either side of k * binWidth, and bin 0 (DC) is
        // left out. At 48 kHz a bin is 2.93 Hz wide, so the lowest band, 17.78 to 22.40 Hz, takes
        // 0.43 of bin 6, all of bin 7 and 0.14 of bin 8.
        if (centre < sampleRate / 2.0)
            for (auto k = (size_t) juce::jmax (1.0, std::floor (low / binWidth)); k < binPower.size() && (double) k * binWidth - binWidth / 2.0 < high; ++k)
            {
                const auto from = juce::jmax (low, ((double) k - 0.5) * binWidth), to = juce::jmin (high, ((double) k + 0.5) * binWidth);
                // The first bin tried can end below the band's lower edge, which would otherwise
                // subtract power.
                if (to > from)
                    power += binPower[k] * (to - from) / binWidth;
            }

        bands.push_back (power > 0.0 ? (float) (10.0 * std::log10 (power * scale)) : -std::numeric_limits<float>::infinity());
    }

    return bands;
}
} // namespace velvet::render
