#pragma once

#include "search/LoudnessSearch.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace velvet::render
{
/** A short excerpt of a long programme that stands in for the whole of it
    while the loudness search looks for its first guesses: rendering the
    excerpt at a threshold costs a sixth of a whole render or less, and
    predicts what the whole master would measure.

    The excerpt is 24 one-second pieces, one at a fixed pseudo-random place
    in each 24th of the programme (fixed, so that a render repeats; random,
    so that a programme built of loops is not sampled at one place of its
    loop), and 8 half-second pieces around the programme's highest sample
    peaks, where the true peak of the master is likeliest to be. Each piece
    is preceded by 0.3 s of the programme that settles the plug-in's
    filters and limiter and is not measured.

    The prediction: the level pieces pair the K-weighted energy of each of
    their 400 ms blocks before and after the plug-in. The gain the plug-in
    gives a block of the whole programme is the gain of the pieces' blocks
    of about its loudness (a Gaussian kernel 0.5 LU wide; loud blocks are
    limited more than quiet ones), and the predicted blocks are gated and
    integrated as any programme. The peak pieces only add their true peak:
    at a given loudness they hold the sharpest transients, which the
    limiter holds down more than the programme's typical blocks. On the
    test programmes the prediction is within about 0.15 LU of the whole
    render, a little more where the whole master's true peak lies outside
    the excerpt.

    Not real-time; any thread. */
class LoudnessSketch
{
public:
    /** Whether an input of `frames` at `sampleRate` is long enough for an
        excerpt to pay: at least four times the excerpt's length. */
    static bool worthwhile (juce::int64 frames, double sampleRate);

    /** Chooses the pieces of `input` and measures them; `inputBlockEnergies`
        are the whole input's 400 ms block energies above the absolute gate
        (LoudnessMeter::blockEnergies()). Throws RenderError for an input
        that is not worthwhile(). */
    LoudnessSketch (const juce::AudioBuffer<float>& input, double sampleRate, std::vector<double> inputBlockEnergies);

    /** The excerpt to render, the pieces with their lead-ins end to end. */
    const juce::AudioBuffer<float>& excerpt() const noexcept { return audio; }

    /** What the whole master would measure at `thresholdHundredths`,
        predicted from the excerpt's render (the plug-in's output for
        excerpt(), latency removed). */
    Trial predict (int thresholdHundredths, const juce::AudioBuffer<float>& rendered) const;

private:
    struct Piece
    {
        int start = 0, length = 0;   ///< within the excerpt, after the lead-in
        bool forLevel = true;        ///< a level piece; else a peak piece
    };

    double sampleRate;
    int channels;
    juce::AudioBuffer<float> audio;
    std::vector<Piece> pieces;
    std::vector<double> inputLevels;            ///< LUFS of each gated block of the whole input
    std::vector<double> inputBlocks;            ///< their energies
    std::vector<double> pieceInputBlocks;       ///< energies of the level pieces' blocks before the plug-in
};
} // namespace velvet::render
