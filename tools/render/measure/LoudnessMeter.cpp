/*
 * Measures loudness, loudness range and peaks of audio that arrives in pieces of any size. Each
 * piece goes two ways: through an interpolator for the true peak, and through the K-weighting
 * filter into energy sums of 100 ms. Whole sums are combined into overlapping 400 ms and 3 s
 * blocks, which pass the absolute gate as they are stored; the relative gates wait until figures
 * are asked for, since they depend on the mean of all blocks. Filter state and interpolator
 * history carry over between calls, so one meter must get one stream, in order.
 */
#include "measure/LoudnessMeter.h"
#include "common/RenderError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace velvet::render
{
// The inverse of energyToLufs at -70 LUFS, about 1.17e-7, so blocks are gated by comparing
// energies without taking a logarithm of each.
const double absoluteGateEnergy = std::pow (10.0, (-70.0 + 0.691) / 10.0);

double energyToLufs (double energy)
{
    return energy > 0.0 ? 10.0 * std::log10 (energy) - 0.691 : -std::numeric_limits<double>::infinity();
}

namespace
{
    constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
    constexpr int interpolatorTaps = 49;

    double toDecibels (double gain)
    {
        return gain > 0.0 ? 20.0 * std::log10 (gain) : minusInfinity;
    }

    /** Mean energy of the blocks at or above the relative gate (-10 LU). */
    double gatedLoudness (const std::vector<const std::vector<double>*>& lists)
    {
        // No absolute gate is applied here: the lists are expected to hold only blocks that passed
        // it, as closeSubBlock stores them.
        double sum = 0.0;
        size_t count = 0;
        for (const auto* list : lists)
        {
            sum = std::accumulate (list->begin(), list->end(), sum);
            count += list->size();
        }

        if (count == 0)
            return minusInfinity;

        // 10 LU down is a factor of 0.1 in energy. Blocks of 1.0, 1.0 and 0.01 have a mean of 0.67
        // and a gate of 0.067, so the third drops out and the result is the loudness of 1.0, or
        // -0.691 LUFS.
        const auto relativeGate = 0.1 * sum / (double) count;
        double gatedSum = 0.0;
        size_t gatedCount = 0;

        for (const auto* list : lists)
            for (auto energy : *list)
                if (energy >= relativeGate)
                {
                    gatedSum += energy;
                    ++gatedCount;
                }

        return gatedCount > 0 ? energyToLufs (gatedSum / (double) gatedCount) : minusInfinity;
    }

    /** EBU Tech 3342: the spread between the 10th and 95th percentiles of
        the short-term blocks above the relative gate (-20 LU). */
    double loudnessRange (std::vector<double> energies)
    {
        if (energies.empty())
            return 0.0;

        // 20 LU down is a factor of 0.01 in energy. The energies come in by value, so sorting them
        // leaves the meter's own list in time order.
        const auto gate = 0.01 * std::accumulate (energies.begin(), energies.end(), 0.0) / (double) energies.size();
        std::sort (energies.begin(), energies.end());
        const auto first = std::lower_bound (energies.begin(), energies.end(), gate);
        const auto size = (size_t) (energies.end() - first);

        if (size == 0)
            return 0.0;

        // Picks the nearest rank instead of interpolating: of 11 blocks left after the gate, the
        // high one is index 10 and the low one index 1.
        const auto high = first[(size_t) ((double) (size - 1) * 0.95 + 0.5)];
        const auto low = first[(size_t) ((double) (size - 1) * 0.1 + 0.5)];
        return energyToLufs (high) - energyToLufs (low);
    }
}

LoudnessMeter::LoudnessMeter (int channels, double sampleRate, MeterParts p)
    : numChannels (channels), parts (p), channelWeight (channels == 1 ? 2.0 : 1.0)
{
    const auto rate = std::lround (sampleRate);

    if (channels < 1 || rate < 8000)
        throw RenderError ("loudness measurement cannot handle " + std::to_string (channels)
                           + " channels at " + std::to_string (sampleRate) + " Hz");

    // Rounds a tenth of a second to the nearest frame: 4410 at 44100 Hz, 1103 at 11025 Hz. Every
    // block length is a multiple of this.
    subBlockFrames = (int) ((rate + 5) / 10);

    // The K-weighting: a high shelf and a high pass, combined into one
    // fourth-order filter with the constants libebur128 uses at any rate.
    {
        auto K = std::tan (juce::MathConstants<double>::pi * 1681.974450955533 / (double) rate);
        const auto Q = 0.7071752369554196;
        const auto Vh = std::pow (10.0, 3.999843853973347 / 20.0);
        const auto Vb = std::pow (Vh, 0.4996667741545416);
        const auto a0 = 1.0 + K / Q + K * K;
        const double pb[3] = { (Vh + Vb * K / Q + K * K) / a0, 2.0 * (K * K - Vh) / a0, (Vh - Vb * K / Q + K * K) / a0 };
        const double pa[3] = { 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0 };

        K = std::tan (juce::MathConstants<double>::pi * 38.13547087602444 / (double) rate);
        const auto Qr = 0.5003270373238773;
        const double rb[3] = { 1.0, -2.0, 1.0 };
        const double ra[3] = { 1.0, 2.0 * (K * K - 1.0) / (1.0 + K / Qr + K * K), (1.0 - K / Qr + K * K) / (1.0 + K / Qr + K * K) };

        // The products of the two second-order polynomials, term by term. Both denominators start
        // with 1, so a[0] is 1 as well, which is why the filter loop never divides by it.
        b[0] = pb[0] * rb[0];
        b[1] = pb[0] * rb[1] + pb[1] * rb[0];
        b[2] = pb[0] * rb[2] + pb[1] * rb[1] + pb[2] * rb[0];
        b[3] = pb[1] * rb[2] + pb[2] * rb[1];
        b[4] = pb[2] * rb[2];
        a[0] = pa[0] * ra[0];
        a[1] = pa[0] * ra[1] + pa[1] * ra[0];
        a[2] = pa[0] * ra[2] + pa[1] * ra[1] + pa[2] * ra[0];
        a[3] = pa[1] * ra[2] + pa[2] * ra[1];
        a[4] = pa[2] * ra[2];
    }

    filterState.assign ((size_t) channels, {});

    // The true-peak interpolator: a Hann-windowed sinc of 49 taps split into
    // one filter per output phase.
    oversampling = rate < 96000 ? 4 : rate < 192000 ? 2 : 1;

    if (parts.truePeak && oversampling > 1)
    {
        // At 4x this gives 13 taps per phase and 12 past samples, at 2x 25 and 24.
        const int perPhase = (interpolatorTaps - 1) / oversampling + 1;
        historyLength = perPhase - 1;
        phases.assign ((size_t) oversampling, std::vector<float> ((size_t) perPhase, 0.0f));

        for (int j = 0; j < interpolatorTaps; ++j)
        {
            const auto m = (double) j - (double) (interpolatorTaps - 1) / 2.0;
            const auto x = m * juce::MathConstants<double>::pi / (double) oversampling;
            auto c = std::abs (m) > 1.0e-6 ? std::sin (x) / x : 1.0;
            c *= 0.5 * (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * j / (interpolatorTaps - 1)));

            // Leaves the sinc's zero crossings at exactly 0 so truePeakOf can skip them. Phase 0
            // then has a single tap, the centre one of 1.0, and just repeats the input some
            // samples late: 6 at 4x, 12 at 2x.
            if (std::abs (c) > 1.0e-6)
                phases[(size_t) (j % oversampling)][(size_t) (j / oversampling)] = (float) c;
        }

        history.assign ((size_t) channels, std::vector<float> ((size_t) historyLength, 0.0f));

        // The most any output can exceed the largest input it is made of;
        // a hair more, for the rounding of the sums.
        for (const auto& taps : phases)
        {
            float sum = 0.0f;
            for (auto c : taps)
                sum += std::abs (c);
            interpolatorGain = std::max (interpolatorGain, sum * 1.0001f);
        }
    }
}

namespace
{
    /** The K-weighting over `numSamples` inputs, from and back into the
        filter's past values v1..v4; returns the sum of the squared outputs.
        `Value` is a double, or a vector of doubles that runs channels side
        by side, each lane exactly the arithmetic of one. */
    template <typename Value, typename Input>
    Value kWeightedEnergy (const double (&b)[5], const double (&a)[5], Value (&v)[5], int numSamples, Input input)
    {
        // Direct form II: numerator and denominator share one delay line, so four past values are
        // the whole state of the fourth-order filter. Index 0 of v is not used. Local copies are
        // worked on and written back once at the end.
        Value v1 = v[1], v2 = v[2], v3 = v[3], v4 = v[4], sum {};

        for (int i = 0; i < numSamples; ++i)
        {
            const Value v0 = input (i) - a[1] * v1 - a[2] * v2 - a[3] * v3 - a[4] * v4;
            const Value y = b[0] * v0 + b[1] * v1 + b[2] * v2 + b[3] * v3 + b[4] * v4;
            sum += y * y;
            v4 = v3; v3 = v2; v2 = v1; v1 = v0;
        }

        v[1] = v1; v[2] = v2; v[3] = v3; v[4] = v4;
        return sum;
    }

    /** Denormals would slow the filter down to a crawl in long silences. */
    double flushed (double x) { return std::abs (x) < std::numeric_limits<double>::min() ? 0.0 : x; }
}

void LoudnessMeter::filterAndSum (const float* source, int channel, int numSamples)
{
    auto& state = filterState[(size_t) channel];
    double v[5] = { 0.0, state[1], state[2], state[3], state[4] };
    const auto sum = kWeightedEnergy (b, a, v, numSamples, [source] (int i) { return (double) source[i]; });

    // Flushing happens once per call, not per sample, which is enough because a call never spans
    // more than one 100 ms piece.
    state = { 0.0, flushed (v[1]), flushed (v[2]), flushed (v[3]), flushed (v[4]) };
    currentSubBlock += channelWeight * sum;
}

// Handles `channel` and the one after it, so the caller must make sure both exist. Lane 0 holds
// the first channel, lane 1 the second, and each gets its own state back.
void LoudnessMeter::filterAndSumPair (const float* first, const float* second, int channel, int numSamples)
{
    // Two channels side by side in one register: the filter's recursion is
    // a chain of dependent steps, and two chains cost the time of one.
    using Pair = double __attribute__ ((vector_size (16)));
    auto& p = filterState[(size_t) channel];
    auto& q = filterState[(size_t) channel + 1];
    Pair v[5] = { Pair {}, Pair { p[1], q[1] }, Pair { p[2], q[2] }, Pair { p[3], q[3] }, Pair { p[4], q[4] } };
    const auto sum = kWeightedEnergy (b, a, v, numSamples, [first, second] (int i) { return Pair { (double) first[i], (double) second[i] }; });

    p = { 0.0, flushed (v[1][0]), flushed (v[2][0]), flushed (v[3][0]), flushed (v[4][0]) };
    q = { 0.0, flushed (v[1][1]), flushed (v[2][1]), flushed (v[3][1]), flushed (v[4][1]) };
    currentSubBlock += channelWeight * sum[0];
    currentSubBlock += channelWeight * sum[1];
}

// Returns the larger of `floor` and the highest interpolated magnitude of these samples. The
// higher the floor, the more pieces can be skipped, but a result equal to the floor says only that
// nothing went above it.
float LoudnessMeter::truePeakOf (const float* source, int channel, int numSamples, float floor)
{
    auto& past = history[(size_t) channel];
    // The past samples sit directly in front of the new ones, so the taps can reach back from the
    // first new sample without a special case.
    scratch.resize ((size_t) (historyLength + numSamples));
    std::copy (past.begin(), past.end(), scratch.begin());
    std::copy (source, source + numSamples, scratch.begin() + historyLength);
    phaseOut.resize ((size_t) chunkFrames);

    const float* x = scratch.data() + historyLength;
    float peak = floor;

    // In pieces of 64: a piece whose samples (and the ones its filters
    // reach back to) are too quiet to beat the peak so far, even with every
    // tap adding up, cannot change it and is left out.
    for (int start = 0; start < numSamples; start += chunkFrames)
    {
        const int count = std::min (chunkFrames, numSamples - start);
        const auto reach = juce::FloatVectorOperations::findMinAndMax (x + start - historyLength, count + historyLength);

        // If the gain were 2 and the peak so far 0.5, a piece reaching 0.2 could give 0.4 at most
        // and is skipped. Equality skips too, so silence costs nothing even while the peak is
        // still 0.
        if (std::max (-reach.getStart(), reach.getEnd()) * interpolatorGain <= peak)
            continue;

        for (const auto& taps : phases)
        {
            float* out = phaseOut.data();
            std::fill (out, out + count, 0.0f);

            // Taps outside, samples inside: the inner loop is a plain scaled addition over
            // neighbouring samples, which vectorises well.
            for (size_t k = 0; k < taps.size(); ++k)
            {
                const float c = taps[k];
                if (c == 0.0f)
                    continue;

                const float* in = x + start - (ptrdiff_t) k;
                for (int i = 0; i < count; ++i)
                    out[i] += c * in[i];
            }

            for (int i = 0; i < count; ++i)
                peak = std::max (peak, std::abs (out[i]));
        }
    }

    // Must run even when every piece was skipped, since the next call's first outputs depend on
    // these samples. Taking them from scratch also works when fewer samples came in than the
    // history holds, as older ones then move up.
    std::copy (scratch.end() - historyLength, scratch.end(), past.begin());
    return peak;
}

// Call only when a 100 ms piece is full: the divisions below assume complete pieces.
void LoudnessMeter::closeSubBlock()
{
    subBlocks.push_back (currentSubBlock);
    currentSubBlock = 0.0;
    subBlockFill = 0;
    const auto count = subBlocks.size();

    // The last four pieces make one 400 ms block, so from the fourth piece on each new piece
    // completes another block that shares 300 ms with the one before.
    if (count >= 4)
    {
        const auto energy = std::accumulate (subBlocks.end() - 4, subBlocks.end(), 0.0) / (4.0 * subBlockFrames);
        if (energy >= absoluteGateEnergy)
            blocks.push_back (energy);
    }

    // True at 30, 40, 50 pieces and so on: the first block after 3 s, then one every second. A 35
    // s stream gives 33.
    if (parts.range && count >= 30 && (count - 30) % 10 == 0)
    {
        const auto energy = std::accumulate (subBlocks.end() - 30, subBlocks.end(), 0.0) / (30.0 * subBlockFrames);
        if (energy >= absoluteGateEnergy)
            shortTermBlocks.push_back (energy);
    }
}

void LoudnessMeter::add (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    if (numSamples <= 0)
        return;

    float addedSamplePeak = 0.0f, addedTruePeak = 0.0f;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* source = buffer.getReadPointer (ch, start);
        const auto range = juce::FloatVectorOperations::findMinAndMax (source, numSamples);
        addedSamplePeak = std::max ({ addedSamplePeak, -range.getStart(), range.getEnd() });

        // Only a peak above what is known counts: this piece's own when the
        // peaks of every piece are wanted, else the whole stream's.
        if (! phases.empty())
            addedTruePeak = std::max (addedTruePeak, truePeakOf (source, ch, numSamples,
                                                                 parts.peaksOfEveryPiece ? addedTruePeak
                                                                                         : std::max (addedTruePeak, (float) truePeak)));
    }

    // Without an interpolator, because it was not asked for or the rate is 192 kHz or more, the
    // sample peak stands in.
    if (phases.empty())
        addedTruePeak = addedSamplePeak;

    // The K-weighted energy in whole 100 ms pieces.
    for (int done = 0; done < numSamples;)
    {
        // Stops at the end of the current piece, so a call may finish one begun earlier and leave
        // another open. At 48 kHz, 65536 frames into an empty meter close 13 pieces and leave 3136
        // frames waiting.
        const int count = std::min (numSamples - done, subBlockFrames - subBlockFill);

        // Channels go in pairs; with an odd count the last one goes alone.
        int ch = 0;
        for (; ch + 1 < numChannels; ch += 2)
            filterAndSumPair (buffer.getReadPointer (ch, start + done), buffer.getReadPointer (ch + 1, start + done), ch, count);
        for (; ch < numChannels; ++ch)
            filterAndSum (buffer.getReadPointer (ch, start + done), ch, count);

        subBlockFill += count;
        done += count;

        if (subBlockFill == subBlockFrames)
            closeSubBlock();
    }

    samplePeak = std::max (samplePeak, (double) addedSamplePeak);
    // The sample peak takes part because the interpolator runs late: the newest samples have not
    // yet reached its centre tap. samplePeak must therefore be updated first.
    truePeak = std::max ({ truePeak, (double) addedTruePeak, samplePeak });
    lastSamplePeakDb = toDecibels (addedSamplePeak);
    lastTruePeakDb = toDecibels (std::max (addedTruePeak, addedSamplePeak));
}

// Changes nothing in the meter, so it can be called mid-stream. Loudness covers whole 100 ms
// pieces only, and under 400 ms of audio there is no block yet and it reads -inf.
LevelFigures LoudnessMeter::figures() const
{
    LevelFigures result;
    result.samplePeakDb = toDecibels (samplePeak);
    result.truePeakDb = parts.truePeak ? toDecibels (truePeak) : result.samplePeakDb;
    result.loudnessLufs = gatedLoudness ({ &blocks });
    result.loudnessRangeLu = parts.range ? loudnessRange (shortTermBlocks) : 0.0;
    return result;
}

std::vector<double> LoudnessMeter::everyBlockEnergy() const
{
    std::vector<double> energies;
    // `end` is one past the block's last piece. Starting at 4 leaves the result empty for shorter
    // streams and keeps the subtraction from going below the beginning.
    for (size_t end = 4; end <= subBlocks.size(); ++end)
        energies.push_back (std::accumulate (subBlocks.begin() + (ptrdiff_t) end - 4, subBlocks.begin() + (ptrdiff_t) end, 0.0) / (4.0 * subBlockFrames));
    return energies;
}

double LoudnessMeter::shortTermLufs() const
{
    // The last 3 s, the part of a 100 ms piece under way included; silence
    // before the start counts as zeros.
    const auto whole = (ptrdiff_t) std::min (subBlocks.size(), (size_t) (subBlockFill > 0 ? 29 : 30));
    // A piece under way takes the place of the thirtieth whole one, and the divisor stays at 30
    // pieces. After only 1 s of a steady tone the reading is therefore about 4.8 LU below its
    // final value.
    const auto sum = std::accumulate (subBlocks.end() - whole, subBlocks.end(), currentSubBlock);
    return energyToLufs (sum / (30.0 * subBlockFrames));
}

// Pools the blocks instead of averaging loudness values: one relative gate applies to all streams,
// and a longer stream weighs more because it brings more blocks.
double combinedLoudnessLufs (const std::vector<const std::vector<double>*>& blockEnergies)
{
    return gatedLoudness (blockEnergies);
}

int timelineHopFrames (double sampleRate)
{
    // At 44100 and 48000 Hz this equals the meter's own 100 ms piece, so each full hop closes
    // exactly one.
    return juce::jmax (1, (int) std::lround (sampleRate * 0.1));
}

LevelFigures measureAudio (const juce::AudioBuffer<float>& audio, double sampleRate, LevelTimeline* timeline, MeterParts parts,
                           std::vector<double>* blockEnergies)
{
    // Overrides what the caller set: a timeline needs each hop's own true peak, while without one
    // the cheaper search against the running peak is enough.
    parts.peaksOfEveryPiece = timeline != nullptr;
    LoudnessMeter meter (audio.getNumChannels(), sampleRate, parts);
    const int total = audio.getNumSamples();
    // The step does not change the final figures, as the meter carries its state from one add() to
    // the next.
    const int hop = timeline != nullptr ? timelineHopFrames (sampleRate) : 65536;

    // Discards whatever the timeline held. The hop length is worked back from whole frames, so it
    // can differ slightly from 0.1 s: 1103 frames at 11025 Hz are 0.10005 s.
    if (timeline != nullptr)
        *timeline = LevelTimeline { (double) hop / sampleRate, {}, {}, {}, {} };

    for (int start = 0; start < total; start += hop)
    {
        const int count = juce::jmin (hop, total - start);
        meter.add (audio, start, count);

        if (timeline != nullptr)
        {
            float peak = 0.0f;
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                peak = juce::jmax (peak, audio.getMagnitude (ch, start, count));

            // Describes only the latest add(), so it has to be read before the next hop goes in.
            const auto [samplePeak, truePeak] = meter.lastPeaksDb();
            timeline->peak.push_back (peak);
            timeline->shortTermLufs.push_back ((float) meter.shortTermLufs());
            timeline->samplePeakDb.push_back ((float) samplePeak);
            timeline->truePeakDb.push_back ((float) truePeak);
        }
    }

    // Copied out because the meter, which owns the list, ends with this function.
    if (blockEnergies != nullptr)
        *blockEnergies = meter.blockEnergies();

    return meter.figures();
}
} // namespace velvet::render
