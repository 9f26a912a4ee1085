#include "measure/ConverterReconstruction.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <tuple>
#if defined (__x86_64__) || defined (__i386__)
 #include <immintrin.h>
#endif
#include <vector>

namespace velvet::render
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** The zeroth-order modified Bessel function, for the Kaiser window. */
    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 50; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
            if (term < 1.0e-12 * sum)
                break;
        }
        return sum;
    }

    /** One output phase of a 2x upsampler: out[i] = sum over q of c[q] in[i - q],
        for q from qLow to qHigh, held reversed (taps[t] = c[qHigh - t]) so
        that the sum runs forwards through the input. */
    struct Phase
    {
        std::vector<float> taps;
        int qHigh = 0;
        int qLow() const { return qHigh - (int) taps.size() + 1; }
        double absoluteSum() const
        {
            double s = 0.0;
            for (auto c : taps)
                s += std::abs (c);
            return s;
        }
    };

    /** A Kaiser-windowed sinc at twice the input rate, cutoff `cutoff` in
        cycles per output sample, `radius` taps either side of the centre,
        split into the two phases of a 2x upsampler, each scaled to a gain
        of exactly 1 at 0 Hz. */
    std::pair<Phase, Phase> designUpsampler (double cutoff, int radius, double beta)
    {
        std::vector<double> h ((size_t) (2 * radius + 1));
        for (int k = -radius; k <= radius; ++k)
        {
            const auto x = 2.0 * cutoff * k;
            const auto sinc = k == 0 ? 1.0 : std::sin (pi * x) / (pi * x);
            const auto r = (double) k / (double) (radius + 1);
            h[(size_t) (k + radius)] = sinc * besselI0 (beta * std::sqrt (1.0 - r * r)) / besselI0 (beta);
        }

        Phase phases[2];
        for (int p = 0; p < 2; ++p)
        {
            // Taps k = 2q + p with |k| <= radius.
            int qLow = (int) std::ceil ((-radius - p) / 2.0), qHigh = (int) std::floor ((radius - p) / 2.0);
            double sum = 0.0;
            for (int q = qLow; q <= qHigh; ++q)
                sum += h[(size_t) (2 * q + p + radius)];

            // Zero taps at the ends are left out: a half-band filter's even
            // phase is the sample itself.
            const auto tap = [&] (int q) { const auto c = h[(size_t) (2 * q + p + radius)]; return std::abs (c) < 1.0e-12 ? 0.0 : c; };
            while (qHigh > qLow && tap (qHigh) == 0.0)
                --qHigh;
            while (qLow < qHigh && tap (qLow) == 0.0)
                ++qLow;

            phases[p].qHigh = qHigh;
            for (int q = qHigh; q >= qLow; --q)
                phases[p].taps.push_back ((float) (tap (q) / sum));
        }

        return { phases[0], phases[1] };
    }

    // The sums are the cost of the whole reconstruction: 32 outputs at a
    // time, held in registers across all taps, in SSE registers anywhere;
    // where the processor has AVX2 and FMA, 64 at a time with fused
    // multiply-adds, which keeps both of its multiply-add units busy (the
    // results then differ from the SSE path's in the last bits).
    using Float4 = float __attribute__ ((vector_size (16)));
    constexpr int blockLength = 32;

    template <typename Vector>
    [[gnu::always_inline]] inline void sumBlocks (const float* source, const float* taps, int numTaps, int blocks, float* out)
    {
        constexpr int lanes = (int) (sizeof (Vector) / sizeof (float)), vectors = blockLength / lanes;

        for (int b = 0; b < blocks; ++b, source += blockLength, out += blockLength)
        {
            Vector sums[vectors] {};
            for (int t = 0; t < numTaps; ++t)
            {
                const Vector c = Vector {} + taps[t];
                for (int j = 0; j < vectors; ++j)
                {
                    Vector x;
                    std::memcpy (&x, source + t + j * lanes, sizeof (Vector));
                    sums[j] += c * x;
                }
            }
            std::memcpy (out, sums, sizeof (sums));
        }
    }

    using BlockSums = void (*) (const float*, const float*, int, int, float*);

    void sumBlocksPortable (const float* source, const float* taps, int numTaps, int blocks, float* out)
    {
        sumBlocks<Float4> (source, taps, numTaps, blocks, out);
    }

   #if defined (__x86_64__) || defined (__i386__)
    /** `count` accumulators of 8 outputs each, over all taps. */
    template <int count>
    [[gnu::target ("avx2,fma"), gnu::always_inline]] inline void sumFused (const float* source, const float* taps, int numTaps, float* out)
    {
        __m256 sums[count];
        for (auto& s : sums)
            s = _mm256_setzero_ps();
        for (int t = 0; t < numTaps; ++t)
        {
            const auto c = _mm256_set1_ps (taps[t]);
            for (int j = 0; j < count; ++j)
                sums[j] = _mm256_fmadd_ps (c, _mm256_loadu_ps (source + t + 8 * j), sums[j]);
        }
        for (int j = 0; j < count; ++j)
            _mm256_storeu_ps (out + 8 * j, sums[j]);
    }

    [[gnu::target ("avx2,fma")]] void sumBlocksFused (const float* source, const float* taps, int numTaps, int blocks, float* out)
    {
        int b = 0;
        for (; b + 2 <= blocks; b += 2, source += 2 * blockLength, out += 2 * blockLength)
            sumFused<2 * blockLength / 8> (source, taps, numTaps, out);
        if (b < blocks)
            sumFused<blockLength / 8> (source, taps, numTaps, out);
    }

    BlockSums sumBlocksHere()
    {
        static const auto chosen = []
        {
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? sumBlocksFused : sumBlocksPortable;
        }();
        return chosen;
    }
   #else
    BlockSums sumBlocksHere() { return sumBlocksPortable; }
   #endif

    /** Whole blocks of outputs: `count` rounded up to the block length, so
        the buffers have room (and readable input) for that many. */
    int roundedUp (int count) { return (count + blockLength - 1) / blockLength * blockLength; }

    void runPhase (const Phase& phase, const float* in, long inBase, long first, int count, float* out)
    {
        sumBlocksHere() (in + (first - phase.qHigh - inBase), phase.taps.data(), (int) phase.taps.size(),
                       roundedUp (count) / blockLength, out);
    }

    /** The largest magnitude of 8 points, four at a time. */
    inline float largestMagnitudeOf8 (const float* points)
    {
        Float4 a, b;
        std::memcpy (&a, points, sizeof (a));
        std::memcpy (&b, points + 4, sizeof (b));
        a = a < 0.0f ? -a : a;
        b = b < 0.0f ? -b : b;
        a = a > b ? a : b;
        return std::max (std::max (a[0], a[1]), std::max (a[2], a[3]));
    }

    /** How far a band-limited waveform can rise between its 8x points: 0.17 dB
        at Nyquist, with room to spare. */
    constexpr float betweenPoints = 1.025f;

    /** The three stages of one converter filter and how far each working
        buffer reaches beyond a piece's samples. */
    struct Filters
    {
        // The filtering stage at 2x. The longest reach it may have, for the
        // working buffers' slack.
        static constexpr int longestRadius = 78;
        // The half-band stages clean up the images of a signal that no
        // longer reaches far past the input's Nyquist: wide transitions.
        static constexpr int radius2 = 9, radius3 = 7;

        Phase sharp[2];
        Phase half2, half3;   ///< the odd phases; the even ones pass the samples through
        static constexpr int vMargin = 8, wMargin = 10, zMargin = 12;
        int xMargin = 0;
        float worstGain = 1.0f, worstGainAfterSharp = 1.0f;

        /** The filtering stage's transition is centred on `centre` (a
            fraction of Nyquist) and reaches `radius` taps at 2x either side. */
        Filters (double centre, int radius)
        {
            assert (radius <= longestRadius);
            const auto betaFor = [] (double db) { return 0.1102 * (db - 8.7); };
            std::tie (sharp[0], sharp[1]) = designUpsampler (centre / 4.0, radius, betaFor (60.0));
            half2 = designUpsampler (0.25, radius2, betaFor (70.0)).second;
            half3 = designUpsampler (0.25, radius3, betaFor (60.0)).second;

            xMargin = zMargin / 2 + std::max ({ sharp[0].qHigh, -sharp[0].qLow(), sharp[1].qHigh, -sharp[1].qLow() }) + 1;

            // Each buffer covers what the next stage reads.
            assert (vMargin / 2 + half3.qHigh <= wMargin && vMargin / 2 - half3.qLow() < wMargin);
            assert (wMargin / 2 + half2.qHigh <= zMargin && wMargin / 2 - half2.qLow() < zMargin);

            // A peak between the 8x points can lie up to 0.2 dB above them;
            // the parabola finds it, so the bounds allow for it.
            const auto between = (double) betweenPoints;
            const auto g2 = std::max (1.0, half2.absoluteSum()), g3 = std::max (1.0, half3.absoluteSum());
            worstGainAfterSharp = (float) (g2 * g3 * between);
            worstGain = (float) (std::max (sharp[0].absoluteSum(), sharp[1].absoluteSum()) * g2 * g3 * between);
        }
    };

    /** The sharp filter: flat to 0.907 of Nyquist (0.01 dB), stopped at
        Nyquist (60 dB), the transition between centred on 0.9535. The
        half-band one: the same flatness and depth over a transition twice as
        wide, from 0.907 to 1.093 of Nyquist, so half as long. */
    const Filters& filters (ConverterFilter filter)
    {
        static const Filters sharp ((0.907 + 1.0) / 2.0, 78), halfBand (1.0, 39);
        return filter == ConverterFilter::halfBand ? halfBand : sharp;
    }

    /** Works through one channel a piece at a time. */
    class Reconstruction
    {
    public:
        static constexpr int pieceLength = 512;

        Reconstruction (ConverterFilter filter, const float* s, std::size_t n)
            : f (filters (filter)), samples (s), count ((long) n)
        {
            // Room past each buffer's end for the block sums' spare outputs
            // and the input they read.
            const auto slack = (size_t) (2 * blockLength + 2 * Filters::longestRadius);
            x.resize ((size_t) (pieceLength + 2 * f.xMargin) + slack);
            z.resize ((size_t) (2 * pieceLength + 2 * f.zMargin) + slack);
            w.resize ((size_t) (4 * pieceLength + 2 * f.wMargin) + slack);
            v.resize ((size_t) (8 * pieceLength + 2 * f.vMargin) + slack);
            phaseOut.resize ((size_t) (4 * pieceLength + 2 * f.wMargin) + slack);
            phaseOut2.resize (phaseOut.size());
        }

        /** Peaks of positions [start, start + length), length <= pieceLength,
            into peaks (when not null); returns their largest, or `floor`
            when the piece cannot exceed it. */
        float piece (long start, int length, float floor, float* peaks)
        {
            // The samples the piece reaches, zeros outside the channel.
            const long xBase = start - f.xMargin, xLength = length + 2 * f.xMargin;
            const auto from = std::clamp (xBase, 0L, count), to = std::clamp (xBase + xLength, 0L, count);
            std::fill (x.begin(), x.begin() + xLength, 0.0f);
            if (to > from)
                std::copy (samples + from, samples + to, x.begin() + (from - xBase));

            if (peaks == nullptr)
            {
                float largest = 0.0f;
                for (long k = 0; k < xLength; ++k)
                    largest = std::max (largest, std::abs (x[(size_t) k]));

                if (largest * f.worstGain <= floor)
                    return floor;
            }

            // 2x through the sharp filter.
            const long zBase = 2 * start - f.zMargin;
            const int zHalf = length + f.zMargin;
            runPhase (f.sharp[0], x.data(), xBase, start - f.zMargin / 2, zHalf, phaseOut.data());
            runPhase (f.sharp[1], x.data(), xBase, start - f.zMargin / 2, zHalf, phaseOut2.data());
            float largestZ = 0.0f;
            for (int k = 0; k < zHalf; ++k)
            {
                z[(size_t) (2 * k)] = phaseOut[(size_t) k];
                z[(size_t) (2 * k + 1)] = phaseOut2[(size_t) k];
                largestZ = std::max ({ largestZ, std::abs (phaseOut[(size_t) k]), std::abs (phaseOut2[(size_t) k]) });
            }

            // Nothing at all above the floor: every position reads as its
            // bound, which is at or below it.
            if (largestZ * f.worstGainAfterSharp <= floor)
            {
                if (peaks != nullptr)
                    std::fill (peaks, peaks + length, largestZ * f.worstGainAfterSharp);
                return floor;
            }

            // 4x and 8x through the half-band stages.
            const long wBase = 4 * start - f.wMargin;
            upsampleHalfBand (f.half2, z.data(), zBase, wBase / 2, 2 * length + f.wMargin, w.data());
            const long vBase = 8 * start - f.vMargin;
            upsampleHalfBand (f.half3, w.data(), wBase, vBase / 2, 4 * length + f.vMargin, v.data());

            // Each position's 8 points from n - 1/2; the largest is refined
            // only where that could matter, above the floor (or, for the
            // whole's peak, above the peak so far).
            float result = floor;
            for (int n = 0; n < length; ++n)
            {
                const float* points = v.data() + (8 * n + f.vMargin - 4);
                const auto largestPoint = largestMagnitudeOf8 (points);

                auto peak = largestPoint;
                if (largestPoint * betweenPoints > (peaks != nullptr ? floor : result))
                {
                    int best = 0;
                    while (std::abs (points[best]) != largestPoint)
                        ++best;
                    peak = refined (points + best);
                }

                if (peaks != nullptr)
                    peaks[n] = peak;
                result = std::max (result, peak);
            }

            return result;
        }

        /** How far this filter's waveform reaches beyond a sample. */
        long reach() const { return f.xMargin; }

    private:
        /** out[2j] = in[j], out[2j + 1] from the odd phase, for j from `first`
            on, `halfCount` pairs; in[] starts at index inBase. */
        void upsampleHalfBand (const Phase& odd, const float* in, long inBase, long first, int halfCount, float* out)
        {
            runPhase (odd, in, inBase, first, halfCount, phaseOut.data());
            for (int k = 0; k < halfCount; ++k)
            {
                out[2 * k] = in[first + k - inBase];
                out[2 * k + 1] = phaseOut[(size_t) k];
            }
        }

        /** The peak of the parabola through a point and its neighbours, where
            it lies within half a step of the point; the point's own
            magnitude otherwise. */
        static float refined (const float* point)
        {
            const auto sign = point[0] < 0.0f ? -1.0 : 1.0;
            const auto y0 = sign * point[0], before = sign * point[-1], after = sign * point[1];
            const auto curve = before - 2.0 * y0 + after;

            if (curve >= 0.0)
                return (float) y0;

            const auto offset = 0.5 * (before - after) / curve;
            if (std::abs (offset) > 0.5)
                return (float) y0;

            return (float) (y0 - 0.25 * (before - after) * offset);
        }

        const Filters& f;
        const float* samples;
        long count;
        std::vector<float> x, z, w, v, phaseOut, phaseOut2;
    };
}

namespace
{
    /** BS.1770's interpolator as libebur128 builds it: 49 taps of a
        Hann-windowed sinc, 4x below 96 kHz, 2x below 192 kHz, split into one
        phase a sub-sample position. */
    struct Bs1770Filter
    {
        int factor = 1;
        int delay = 0;   ///< in samples at the input rate
        std::vector<Phase> phases;

        explicit Bs1770Filter (int oversampling) : factor (oversampling), delay (24 / oversampling)
        {
            phases.resize ((size_t) factor);
            const int perPhase = 48 / factor + 1;
            for (auto& phase : phases)
            {
                phase.qHigh = perPhase - 1;
                phase.taps.assign ((size_t) perPhase, 0.0f);
            }

            for (int j = 0; j < 49; ++j)
            {
                const auto m = (double) j - 24.0;
                const auto x = m * pi / (double) factor;
                auto c = std::abs (m) > 1.0e-6 ? std::sin (x) / x : 1.0;
                c *= 0.5 * (1.0 - std::cos (2.0 * pi * j / 48.0));
                // out(n, p) = sum over k of c[p + factor k] x[n - k], taps reversed.
                auto& phase = phases[(size_t) (j % factor)];
                phase.taps[(size_t) (phase.qHigh - j / factor)] = std::abs (c) > 1.0e-6 ? (float) c : 0.0f;
            }
        }
    };
}

void bs1770Peaks (const float* samples, std::size_t count, double sampleRate, std::ptrdiff_t begin, std::ptrdiff_t end, float* peaks)
{
    const int factor = sampleRate < 96000.0 ? 4 : sampleRate < 192000.0 ? 2 : 1;
    static const Bs1770Filter four (4), two (2);
    const auto sampleAt = [&] (long n) { return n >= 0 && n < (long) count ? std::abs (samples[n]) : 0.0f; };

    if (factor == 1)
    {
        for (auto n = (long) begin; n < (long) end; ++n)
            peaks[n - begin] = sampleAt (n);
        return;
    }

    const auto& f = factor == 4 ? four : two;
    constexpr int piece = 512;
    const int reach = f.phases.front().qHigh;
    std::vector<float> x ((size_t) (piece + reach + 2 * blockLength + 2));
    std::vector<std::vector<float>> out ((size_t) factor, std::vector<float> ((size_t) (piece + 2 * blockLength)));

    for (auto start = (long) begin; start < (long) end; start += piece)
    {
        const int length = (int) std::min<long> (piece, (long) end - start);
        // The output at n, phase p lies at n - delay + p / factor: position
        // P takes n = P + delay for the first half of the phases and
        // n = P + delay - 1 for the second.
        const long first = start + f.delay - 1, xBase = first - reach;
        const int outputs = length + 1;
        std::fill (x.begin(), x.begin() + outputs + reach, 0.0f);
        const auto from = std::clamp (xBase, 0L, (long) count), to = std::clamp (xBase + outputs + reach, 0L, (long) count);
        if (samples != nullptr && to > from)
            std::copy (samples + from, samples + to, x.begin() + (from - xBase));

        for (int p = 0; p < factor; ++p)
            runPhase (f.phases[(size_t) p], x.data(), xBase, first, outputs, out[(size_t) p].data());

        // The sample itself is x[start + i - xBase], zero outside the channel.
        const float* own = x.data() + (start - xBase);
        for (int i = 0; i < length; ++i)
            peaks[i] = std::abs (own[i]);
        for (int p = 0; p < factor; ++p)
        {
            const float* phase = out[(size_t) p].data() + (p < factor / 2 ? 1 : 0);
            for (int i = 0; i < length; ++i)
                peaks[i] = std::max (peaks[i], std::abs (phase[i]));
        }
        peaks += length;
    }
}

int reconstructionReach()
{
    return std::max (filters (ConverterFilter::sharp).xMargin, filters (ConverterFilter::halfBand).xMargin);
}

float reconstructedPeak (const float* samples, std::size_t count, float floor, ConverterFilter filter)
{
    // Either filter: the second starts from the first's peak, and passes
    // over what cannot exceed it.
    if (filter == ConverterFilter::either)
        return reconstructedPeak (samples, count, reconstructedPeak (samples, count, floor, ConverterFilter::sharp),
                                  ConverterFilter::halfBand);

    Reconstruction r (filter, samples, count);
    const long reach = r.reach();
    float peak = floor;

    for (long start = -reach; start < (long) count + reach; start += Reconstruction::pieceLength)
        peak = r.piece (start, (int) std::min<long> (Reconstruction::pieceLength, (long) count + reach - start), peak, nullptr);

    return peak;
}

void reconstructedPeaks (const float* samples, std::size_t count, std::ptrdiff_t begin, std::ptrdiff_t end, float* peaks, float floor,
                         ConverterFilter filter)
{
    if (filter == ConverterFilter::either)
    {
        reconstructedPeaks (samples, count, begin, end, peaks, floor, ConverterFilter::sharp);
        std::vector<float> halfBand ((size_t) std::max<std::ptrdiff_t> (0, end - begin));
        reconstructedPeaks (samples, count, begin, end, halfBand.data(), floor, ConverterFilter::halfBand);
        for (size_t n = 0; n < halfBand.size(); ++n)
            peaks[n] = std::max (peaks[n], halfBand[n]);
        return;
    }

    Reconstruction r (filter, samples, count);

    for (auto start = (long) begin; start < (long) end; start += Reconstruction::pieceLength)
        r.piece (start, (int) std::min<long> (Reconstruction::pieceLength, (long) end - start), floor, peaks + (start - begin));
}
} // namespace velvet::render
