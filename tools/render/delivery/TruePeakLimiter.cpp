#include "delivery/TruePeakLimiter.h"
#include "measure/ConverterReconstruction.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

    constexpr std::size_t piece = 512, block = 128 * piece;

    /** The largest of `n` magnitudes (0 or more), four at a time. */
    float largestOf (const float* x, std::size_t n)
    {
        using Float4 = float __attribute__ ((vector_size (16)));
        Float4 largest {};
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4)
        {
            Float4 v;
            std::memcpy (&v, x + i, sizeof (v));
            largest = largest > v ? largest : v;
        }
        auto result = std::max ({ largest[0], largest[1], largest[2], largest[3] });
        for (; i < n; ++i)
            result = std::max (result, x[i]);
        return result;
    }

    /** The peak near each sample of one block, the louder channel's: the
        strictest of the converters' reconstructions, by the sharp filter and
        by the half-band one (exact above the ceiling, at or below it
        elsewhere), and BS.1770's 4x interpolation, which delivery
        specifications quote. The ringing before the first and after the
        last sample counts against the samples at the ends, the only ones
        whose gain can lower it. Reads the samples up to the reconstruction's
        reach either side of the block. */
    class PeakDetector
    {
    public:
        PeakDetector (const std::vector<float*>& c, std::size_t n, double rate, float ceilingGain)
            : channels (c), count (n), sampleRate (rate), ceiling (ceilingGain),
              reach ((std::size_t) reconstructionReach()),
              bs1770 (block + 2 * reach), reconstructed (block), ends (reach)
        {
        }

        /** peaks[n - blockStart] for n in [blockStart, blockEnd). */
        void detect (std::size_t blockStart, std::size_t blockEnd, float* peaks)
        {
            for (std::size_t c = 0; c < channels.size(); ++c)
            {
                const auto* channel = channels[c];

                // BS.1770's peaks of the block and the reach around it, then
                // the reconstruction of its loud pieces, in runs.
                const auto around = (std::ptrdiff_t) blockStart - (std::ptrdiff_t) reach;
                bs1770Peaks (channel, count, sampleRate, around, (std::ptrdiff_t) (blockEnd + reach), bs1770.data());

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
                    const auto loudest = largestOf (bs1770.data() + (start - blockStart), length + 2 * reach);

                    if (loudest * reconstructionAboveBs1770 <= ceiling)
                    {
                        std::fill_n (reconstructed.begin() + (std::ptrdiff_t) (start - blockStart), length, 0.0f);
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

                const auto length = blockEnd - blockStart;
                const float* bs1770Here = bs1770.data() + reach;
                if (c == 0)
                    for (std::size_t k = 0; k < length; ++k)
                        peaks[k] = std::max (bs1770Here[k], reconstructed[k]);
                else
                    for (std::size_t k = 0; k < length; ++k)
                        peaks[k] = std::max (peaks[k], std::max (bs1770Here[k], reconstructed[k]));

                if (blockStart == 0)
                {
                    reconstructedPeaks (channel, count, -(std::ptrdiff_t) reach, 0, ends.data());
                    peaks[0] = std::max (peaks[0], *std::max_element (ends.begin(), ends.end()));
                }
                if (blockEnd == count)
                {
                    reconstructedPeaks (channel, count, (std::ptrdiff_t) count, (std::ptrdiff_t) (count + reach), ends.data());
                    peaks[count - 1 - blockStart] = std::max (peaks[count - 1 - blockStart], *std::max_element (ends.begin(), ends.end()));
                }
            }
        }

    private:
        const std::vector<float*>& channels;
        std::size_t count;
        double sampleRate;
        float ceiling;
        std::size_t reach;
        std::vector<float> bs1770, reconstructed, ends;
    };

    /** The gain each sample gets from the requirements of the samples up to
        a lookahead after it: the smallest requirement of the last
        `lookahead` samples is held, follows releases by an exponential
        return, and is averaged over the lookahead. One sample in, the gain
        of the sample a lookahead earlier out. */
    class GainSmoother
    {
    public:
        GainSmoother (std::size_t lookaheadSamples, double releaseCoefficient)
            : lookahead (lookaheadSamples), perSample (1.0 / (double) lookaheadSamples), release (releaseCoefficient),
              window (lookaheadSamples + 1), recent (lookaheadSamples, 1.0f), recentSum ((double) lookaheadSamples)
        {
        }

        /** Takes sample n's requirement (1 where none) and returns the gain
            of sample n + 1 - lookahead (meaningful once n + 1 >= lookahead). */
        float next (std::size_t n, float required)
        {
            // At rest (nothing required in the window, nothing releasing,
            // nothing being averaged) a sample that needs nothing gets unity
            // straight away: most of a master.
            if (required >= 1.0f && windowCount == 1 && window[windowFront].second >= 1.0f && released == 1.0 && belowUnity == 0)
            {
                window[windowFront] = { n, 1.0f };
                return 1.0f;
            }

            // The smallest requirement of the last `lookahead` samples, by a
            // queue of rising requirements.
            while (windowCount > 0 && window[wrapped (windowFront + windowCount - 1)].second >= required)
                --windowCount;
            window[wrapped (windowFront + windowCount)] = { n, required };
            ++windowCount;
            while (window[windowFront].first + lookahead <= n)
            {
                windowFront = wrapped (windowFront + 1);
                --windowCount;
            }

            const auto held = (double) window[windowFront].second;
            released = held < released ? held : held + (released - held) * release;
            if ((float) released == 1.0f)
                released = 1.0;   // the float gain is unity already: at rest

            // n runs on by one a call: the slot of n - lookahead is the next.
            auto& slot = recent[recentIndex];
            recentIndex = recentIndex + 1 == lookahead ? 0 : recentIndex + 1;
            const auto value = (float) released;
            if (value < 1.0f)
                ++belowUnity;
            if (slot < 1.0f)
                --belowUnity;
            recentSum += (double) value - (double) slot;
            slot = value;
            if (belowUnity == 0)
                recentSum = (double) lookahead;   // exact again, as at the start

            // The average over the lookahead is the gain of the sample a
            // lookahead back: it reaches each requirement by the sample that
            // needs it, since every value averaged is at most that requirement.
            return (float) std::min (1.0, recentSum * perSample);
        }

    private:
        std::size_t wrapped (std::size_t i) const { return i >= window.size() ? i - window.size() : i; }

        std::size_t lookahead;
        double perSample, release;
        std::vector<std::pair<std::size_t, float>> window;   // a ring: the queue of rising requirements
        std::size_t windowFront = 0, windowCount = 0;
        std::vector<float> recent;                            // the released gains being averaged
        std::size_t recentIndex = 0;
        double recentSum, released = 1.0;
        std::size_t belowUnity = 0;                           // how many of them are below unity
    };
}

void limitTruePeaks (const std::vector<float*>& channels, std::size_t count, double sampleRate, double ceilingDb,
                     std::vector<float>* gains, TruePeakLimiterTiming timing)
{
    if (gains != nullptr)
        gains->clear();

    if (count == 0 || channels.empty())
        return;

    if (gains != nullptr)
        gains->reserve (count);

    const auto ceiling = std::pow (10.0, (ceilingDb - truePeakLimiterMarginDb) / 20.0);
    const auto lookahead = (std::size_t) std::max (1L, std::lround (timing.attackSeconds * sampleRate));
    const auto release = std::exp (-1.0 / std::max (1.0, timing.releaseSeconds * sampleRate));

    // A block at a time: its peaks, then the gains they ask for. A sample's
    // gain is known a lookahead after it, and the gains are applied a block
    // behind, once the detector no longer reads the samples they change
    // (it reaches a little past each block's edges).
    PeakDetector detector (channels, count, sampleRate, (float) ceiling);
    GainSmoother smoother (lookahead, release);
    // The gains not applied yet, in a ring of a power of two: at most two
    // blocks and a lookahead of them.
    std::size_t ringSize = 1;
    while (ringSize < 2 * block + lookahead)
        ringSize *= 2;
    const auto mask = ringSize - 1;
    std::vector<float> peaks (block), pending (ringSize, 1.0f);
    std::size_t applied = 0;   // samples before this one have their gain

    const auto applyUpTo = [&] (std::size_t end)
    {
        for (auto* channel : channels)
            for (std::size_t n = applied; n < end; ++n)
                channel[n] *= pending[n & mask];
        if (gains != nullptr)
            for (std::size_t n = applied; n < end; ++n)
                gains->push_back (pending[n & mask]);
        applied = end;
    };

    const auto take = [&] (std::size_t n, float required)
    {
        const auto gain = smoother.next (n, required);
        if (n + 1 >= lookahead)
            pending[(n + 1 - lookahead) & mask] = gain;
    };

    for (std::size_t blockStart = 0; blockStart < count; blockStart += block)
    {
        const auto blockEnd = std::min (count, blockStart + block);
        detector.detect (blockStart, blockEnd, peaks.data());

        if (blockStart >= block)
            applyUpTo (blockStart - block);

        for (std::size_t n = blockStart; n < blockEnd; ++n)
        {
            const auto peak = (double) peaks[n - blockStart];
            take (n, peak > ceiling ? (float) (ceiling / peak) : 1.0f);
        }
    }

    // The last lookahead of gains: the requirements after the end are none.
    for (std::size_t n = count; n < count + lookahead - 1; ++n)
        take (n, 1.0f);

    applyUpTo (count);
}
} // namespace velvet::render
