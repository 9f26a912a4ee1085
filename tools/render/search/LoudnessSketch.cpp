/*
 * Builds a short excerpt of a long input and turns its render into a predicted Trial. The
 * constructor checks the length, picks the places, copies each piece with its lead-in into one
 * buffer and keeps the level pieces' block energies. After the caller has rendered that buffer,
 * predict() measures the same positions in the output, pairs block energies before and after by
 * index, and applies the resulting gains to the stored blocks of the whole input. predict()
 * changes no members, so one sketch serves several thresholds.
 */
#include "search/LoudnessSketch.h"
#include "common/RenderError.h"
#include "measure/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace velvet::render
{
namespace
{
    constexpr int levelPieces = 24, peakPieces = 8;
    constexpr double levelSeconds = 1.0, peakSeconds = 0.5, leadInSeconds = 0.3;
    constexpr double peakSpacingSeconds = 2.0;
    constexpr double kernelWidthLu = 0.5;
    constexpr juce::int64 placeSeed = 0x5ce7c4;

    int framesOf (double seconds, double rate) { return (int) std::lround (seconds * rate); }

    // Counts a full lead-in for every piece: 24 * 1.3 s + 8 * 0.8 s = 37.6 s, or 1,804,800 frames
    // at 48 kHz.
    juce::int64 excerptFrames (double rate)
    {
        return levelPieces * (juce::int64) framesOf (levelSeconds + leadInSeconds, rate)
             + peakPieces * (juce::int64) framesOf (peakSeconds + leadInSeconds, rate);
    }

    /** Where the pieces start in the input, level pieces first. */
    std::vector<std::pair<int, bool>> choosePlaces (const juce::AudioBuffer<float>& input, double rate)
    {
        const int total = input.getNumSamples();
        const int levelLength = framesOf (levelSeconds, rate), peakLength = framesOf (peakSeconds, rate);
        std::vector<std::pair<int, bool>> places;

        juce::Random place (placeSeed);
        for (int k = 0; k < levelPieces; ++k)
        {
            // The product is taken in 64 bits because the frame count times k can exceed an int.
            // In a 240 s input each slot is 10 s, so for k = 1 the piece starts between 10 s and
            // 19 s and ends inside its slot.
            const auto first = (int) ((juce::int64) total * k / levelPieces);
            const auto last = (int) ((juce::int64) total * (k + 1) / levelPieces) - levelLength;
            places.push_back ({ first + (int) (place.nextDouble() * std::max (0, last - first)), true });
        }

        // The loudest sample of every 100 ms, the highest first.
        const int hop = timelineHopFrames (rate);
        std::vector<std::pair<float, int>> hops;
        for (int start = 0; start + hop <= total; start += hop)
        {
            float peak = 0.0f;
            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                peak = std::max (peak, input.getMagnitude (ch, start, hop));
            hops.push_back ({ peak, start });
        }

        // Stable, so hops with equal peaks stay in time order and the same input gives the same
        // places.
        std::stable_sort (hops.begin(), hops.end(), [] (auto& a, auto& b) { return a.first > b.first; });

        // Without the spacing, neighbouring hops of one loud passage could take all the peak
        // places.
        const int spacing = framesOf (peakSpacingSeconds, rate);
        std::vector<int> centres;
        for (const auto& h : hops)
        {
            if ((int) centres.size() == peakPieces)
                break;

            const int centre = h.second + hop / 2;
            if (std::none_of (centres.begin(), centres.end(), [&] (int c) { return std::abs (c - centre) < spacing; }))
            {
                centres.push_back (centre);
                // A peak near either end shifts its piece inwards, so that it keeps its full
                // length.
                places.push_back ({ std::clamp (centre - peakLength / 2, 0, total - peakLength), false });
            }
        }

        return places;
    }
}

// With 37.6 s of excerpt, the input must last about 150.4 s.
bool LoudnessSketch::worthwhile (juce::int64 frames, double sampleRate)
{
    return sampleRate > 0.0 && frames >= 4 * excerptFrames (sampleRate);
}

LoudnessSketch::LoudnessSketch (const juce::AudioBuffer<float>& input, double rate, std::vector<double> inputBlockEnergies)
    : sampleRate (rate), channels (input.getNumChannels()), inputBlocks (std::move (inputBlockEnergies))
{
    // Must come before choosePlaces(), whose slots and clamp need an input longer than the pieces.
    if (! worthwhile (input.getNumSamples(), rate))
        throw RenderError ("an excerpt needs a longer programme");

    const int leadIn = framesOf (leadInSeconds, rate);
    const auto places = choosePlaces (input, rate);
    audio.setSize (channels, (int) excerptFrames (rate));
    audio.clear();
    int position = 0;

    for (const auto& [start, forLevel] : places)
    {
        const int length = framesOf (forLevel ? levelSeconds : peakSeconds, rate);
        // A piece near the beginning gets only the lead-in there is: one starting at 0.1 s has 0.1
        // s of it.
        const int from = std::max (0, start - leadIn);
        const int count = start + length - from;

        for (int ch = 0; ch < channels; ++ch)
            audio.copyFrom (ch, position, input, ch, from, count);

        // Skips the lead-in: at 48 kHz, a start of 20000 gives from = 5600, so the piece begins
        // 14400 frames after position.
        pieces.push_back ({ position + start - from, length, forLevel });
        position += count;
    }

    // Drops the unused end left by shortened lead-ins, keeping the copied audio.
    audio.setSize (channels, position, true);

    for (const auto& piece : pieces)
        if (piece.forLevel)
        {
            // A new meter for each piece, so that no block spans the joint between two pieces.
            LoudnessMeter meter (channels, rate, { false, false, false });
            meter.add (audio, piece.start, piece.length);
            const auto blocks = meter.everyBlockEnergy();
            pieceInputBlocks.insert (pieceInputBlocks.end(), blocks.begin(), blocks.end());
        }

    for (auto energy : inputBlocks)
        inputLevels.push_back (energyToLufs (energy));
}

Trial LoudnessSketch::predict (int thresholdHundredths, const juce::AudioBuffer<float>& rendered) const
{
    // The piece positions are applied to the render unchanged, so it must line up with the excerpt
    // frame for frame.
    jassert (rendered.getNumSamples() == audio.getNumSamples());

    // The true peak of every piece; the blocks of the level pieces.
    double truePeakDb = -std::numeric_limits<double>::infinity();
    std::vector<double> outputBlocks;

    for (const auto& piece : pieces)
    {
        LoudnessMeter meter (channels, sampleRate, { true, false, false });
        meter.add (rendered, piece.start, piece.length);
        truePeakDb = std::max (truePeakDb, meter.figures().truePeakDb);

        if (piece.forLevel)
        {
            const auto blocks = meter.everyBlockEnergy();
            outputBlocks.insert (outputBlocks.end(), blocks.begin(), blocks.end());
        }
    }

    struct Pair { double level, before, after; };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < pieceInputBlocks.size() && i < outputBlocks.size(); ++i)
        if (pieceInputBlocks[i] >= absoluteGateEnergy && outputBlocks[i] > 0.0)
            pairs.push_back ({ energyToLufs (pieceInputBlocks[i]), pieceInputBlocks[i], outputBlocks[i] });

    // The gain for blocks of one loudness: the pieces' blocks of about that
    // loudness, weighted by how near they are; the nearest alone where the
    // weights vanish (a block far louder or quieter than any piece's).
    const auto gainAt = [&] (double level)
    {
        // The gain is a ratio of weighted energy sums, so louder blocks count for more. A pair 0.5
        // LU away weighs 0.61, one 1 LU away 0.14. Without any pairs the gain stays 1.
        double before = 0.0, after = 0.0, nearest = 1.0, nearestDistance = std::numeric_limits<double>::max();

        for (const auto& p : pairs)
        {
            const auto d = (p.level - level) / kernelWidthLu;
            const auto w = std::exp (-0.5 * d * d);
            before += w * p.before;
            after += w * p.after;

            if (std::abs (d) < nearestDistance)
            {
                nearestDistance = std::abs (d);
                nearest = p.after / p.before;
            }
        }

        // The weights fade to this limit about 15 LU from the nearest pair; dividing such tiny
        // sums would be unreliable.
        return before > 1.0e-200 && after > 0.0 ? after / before : nearest;
    };

    std::vector<double> predicted;
    predicted.reserve (inputBlocks.size());
    // inputLevels and inputBlocks share their index, one entry per block.
    for (size_t i = 0; i < inputBlocks.size(); ++i)
        predicted.push_back (inputBlocks[i] * gainAt (inputLevels[i]));

    return { thresholdHundredths, combinedLoudnessLufs ({ &predicted }), truePeakDb };
}
} // namespace velvet::render
