#include "delivery/TruePeakLimiter.h"
#include "measure/ConverterReconstruction.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace velvet::render
{
namespace
{
    /** The peak near each sample, the louder channel's: the stricter of the
        converter's reconstruction (exact above the ceiling, at or below it
        elsewhere) and BS.1770's 4x interpolation, which delivery
        specifications quote and which reads the band above 20 kHz that a
        converter removes; the ringing
        before the first and after the last sample counts against the
        samples at the ends, the only ones whose gain can lower it. */
    std::vector<float> detectPeaks (const std::vector<float*>& channels, std::size_t count, double sampleRate, float ceiling)
    {
        std::vector<float> peaks (count, 0.0f);
        const auto reach = (std::ptrdiff_t) reconstructionReach();
        std::vector<float> piece (65536), bs1770 (65536), ends ((size_t) reach);

        for (const auto* channel : channels)
        {
            for (std::size_t start = 0; start < count; start += piece.size())
            {
                const auto length = std::min (piece.size(), count - start);
                reconstructedPeaks (channel, count, (std::ptrdiff_t) start, (std::ptrdiff_t) (start + length), piece.data(), ceiling);
                bs1770Peaks (channel, count, sampleRate, (std::ptrdiff_t) start, (std::ptrdiff_t) (start + length), bs1770.data());
                for (std::size_t k = 0; k < length; ++k)
                    peaks[start + k] = std::max ({ peaks[start + k], piece[k], bs1770[k] });
            }

            reconstructedPeaks (channel, count, -reach, 0, ends.data());
            peaks.front() = std::max (peaks.front(), *std::max_element (ends.begin(), ends.end()));
            reconstructedPeaks (channel, count, (std::ptrdiff_t) count, (std::ptrdiff_t) count + reach, ends.data());
            peaks.back() = std::max (peaks.back(), *std::max_element (ends.begin(), ends.end()));
        }

        return peaks;
    }
}

void limitTruePeaks (const std::vector<float*>& channels, std::size_t count, double sampleRate, double ceilingDb,
                     std::vector<float>* gains, TruePeakLimiterTiming timing)
{
    if (count == 0 || channels.empty())
    {
        if (gains != nullptr)
            gains->clear();
        return;
    }

    // Each sample's peak becomes the gain it needs; the gains are worked out
    // in the same array, a lookahead behind the requirements.
    const auto ceiling = std::pow (10.0, (ceilingDb - truePeakLimiterMarginDb) / 20.0);
    auto gain = detectPeaks (channels, count, sampleRate, (float) ceiling);
    const auto needed = [&] (std::size_t n) -> float
    {
        return n < count && gain[n] > ceiling ? (float) (ceiling / gain[n]) : 1.0f;
    };

    const auto lookahead = (std::size_t) std::max (1L, std::lround (timing.attackSeconds * sampleRate));
    const auto release = std::exp (-1.0 / std::max (1.0, timing.releaseSeconds * sampleRate));

    std::deque<std::pair<std::size_t, float>> window;   // the smallest requirement of the last `lookahead`, rising
    std::vector<float> recent (lookahead, 1.0f);         // the released gains being averaged
    double recentSum = (double) lookahead, released = 1.0;

    for (std::size_t n = 0; n < count + lookahead - 1; ++n)
    {
        const auto required = needed (n);
        while (! window.empty() && window.back().second >= required)
            window.pop_back();
        window.emplace_back (n, required);
        while (window.front().first + lookahead <= n)
            window.pop_front();

        const auto held = (double) window.front().second;
        released = held < released ? held : held + (released - held) * release;

        auto& slot = recent[n % lookahead];
        const auto value = (float) released;
        recentSum += (double) value - (double) slot;
        slot = value;

        // The average over the lookahead is the gain of the sample a
        // lookahead back: it reaches each requirement by the sample that
        // needs it, since every value averaged is at most that requirement.
        if (n + 1 >= lookahead)
            gain[n + 1 - lookahead] = (float) std::min (1.0, recentSum / (double) lookahead);
    }

    for (auto* channel : channels)
        for (std::size_t n = 0; n < count; ++n)
            channel[n] *= gain[n];

    if (gains != nullptr)
        *gains = std::move (gain);
}
} // namespace velvet::render
