#include "delivery/TruePeakLimiter.h"
#include "measure/ConverterReconstruction.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace velvet::render
{
namespace
{
    /** How far a converter's reconstruction can read above BS.1770's 4x
        interpolation: the 4x filter loses at most about half a dB below
        0.907 of Nyquist and its grid as much again; above that band, where
        it rolls off, a tone close to Nyquist still shows in the samples
        themselves, which BS.1770's figure includes. Where BS.1770 reads this
        far under the ceiling, the reconstruction cannot reach it and is not
        worked out, which spares most of the work on all but the loudest
        passages; the written file is measured in full all the same. */
    constexpr float reconstructionAboveBs1770 = 1.41f;   // 3 dB

    /** The peak near each sample, the louder channel's: the strictest of the
        converters' reconstructions, by the sharp filter and by the half-band
        one (exact above the ceiling, at or below it elsewhere), and BS.1770's
        4x interpolation, which delivery specifications quote. The ringing before the first and after the last
        sample counts against the samples at the ends, the only ones whose
        gain can lower it. */
    std::vector<float> detectPeaks (const std::vector<float*>& channels, std::size_t count, double sampleRate, float ceiling)
    {
        std::vector<float> peaks (count);
        const auto reach = (std::size_t) reconstructionReach();
        constexpr std::size_t piece = 512, block = 128 * piece;
        std::vector<float> bs1770 (block + 2 * reach), reconstructed (block), ends (reach);

        for (size_t c = 0; c < channels.size(); ++c)
        {
            const auto* channel = channels[c];

            // A block at a time: BS.1770's peaks of the block and the reach
            // around it, then the reconstruction of its loud pieces, in runs.
            for (std::size_t blockStart = 0; blockStart < count; blockStart += block)
            {
                const auto blockEnd = std::min (count, blockStart + block);
                const auto around = (std::ptrdiff_t) blockStart - (std::ptrdiff_t) reach;
                bs1770Peaks (channel, count, sampleRate, around, (std::ptrdiff_t) (blockEnd + reach), bs1770.data());
                const auto bsAt = [&] (std::size_t n) { return bs1770[n + reach - blockStart]; };

                std::size_t runStart = blockStart, runEnd = blockStart;
                const auto reconstructRun = [&]
                {
                    if (runEnd > runStart)
                        reconstructedPeaks (channel, count, (std::ptrdiff_t) runStart, (std::ptrdiff_t) runEnd,
                                            reconstructed.data() + (runStart - blockStart), ceiling);
                };

                for (std::size_t start = blockStart; start < blockEnd; start += piece)
                {
                    const auto length = std::min (piece, blockEnd - start);
                    float loudest = 0.0f;
                    for (std::size_t k = start - blockStart; k < start - blockStart + length + 2 * reach; ++k)
                        loudest = std::max (loudest, bs1770[k]);

                    if (loudest * reconstructionAboveBs1770 <= ceiling)
                    {
                        std::fill (reconstructed.begin() + (std::ptrdiff_t) (start - blockStart),
                                   reconstructed.begin() + (std::ptrdiff_t) (start - blockStart + length), 0.0f);
                        continue;
                    }

                    if (start != runEnd)
                    {
                        reconstructRun();
                        runStart = start;
                    }
                    runEnd = start + length;
                }
                reconstructRun();

                for (std::size_t n = blockStart; n < blockEnd; ++n)
                {
                    const auto here = std::max (bsAt (n), reconstructed[n - blockStart]);
                    peaks[n] = c == 0 ? here : std::max (peaks[n], here);
                }
            }

            reconstructedPeaks (channel, count, -(std::ptrdiff_t) reach, 0, ends.data());
            peaks.front() = std::max (peaks.front(), *std::max_element (ends.begin(), ends.end()));
            reconstructedPeaks (channel, count, (std::ptrdiff_t) count, (std::ptrdiff_t) (count + reach), ends.data());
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
