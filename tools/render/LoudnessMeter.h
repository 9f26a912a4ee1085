#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <ebur128.h>
#include <vector>

namespace velvet::render
{
/** Level figures of one file. Peaks in dB relative to full scale, loudness
    in LUFS, range in LU; -inf for silence. */
struct LevelFigures
{
    double samplePeakDb = 0.0;
    double truePeakDb = 0.0;     ///< dBTP, 4x oversampled as ITU-R BS.1770 describes
    double loudnessLufs = 0.0;   ///< integrated, gated
    double loudnessRangeLu = 0.0;
};

/** Integrated loudness, loudness range, sample peak and true peak of a
    stream of audio, measured by libebur128. A mono stream counts as dual mono
    (a mono file played on both speakers), as mastering meters do.
    Not real-time: call from a render thread, not an audio callback. */
class LoudnessMeter
{
public:
    /** Throws RenderError when libebur128 refuses the format. */
    LoudnessMeter (int channels, double sampleRate);
    ~LoudnessMeter();
    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    /** Adds `numSamples` frames of `buffer` from `start`. */
    void add (const juce::AudioBuffer<float>& buffer, int start, int numSamples);

    /** The figures of everything added so far. */
    LevelFigures figures() const;

private:
    ebur128_state* state = nullptr;
    int numChannels;
    std::vector<float> interleaved;
};
} // namespace velvet::render
