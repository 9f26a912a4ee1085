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

/** Levels over time, one value per hop of `hopSeconds`, for the report
    picture: the peak magnitude in each hop, the short-term loudness (the
    3 s window ending with the hop; -inf until it holds any audio or while
    it is below the gate of libebur128), and the hop's sample and true peak
    in dB. */
struct LevelTimeline
{
    double hopSeconds = 0.1;
    std::vector<float> peak, shortTermLufs, samplePeakDb, truePeakDb;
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

    /** Short-term loudness (last 3 s) in LUFS, -inf when below the gate. */
    double shortTermLufs() const;

    /** Sample and true peak, in dB, of the frames of the last add(). */
    std::pair<double, double> lastPeaksDb() const;

private:
    ebur128_state* state = nullptr;
    int numChannels;
    std::vector<float> interleaved;
};
/** Measures a whole buffer; fills `timeline` (hop 0.1 s) when not null. */
LevelFigures measureAudio (const juce::AudioBuffer<float>& audio, double sampleRate, LevelTimeline* timeline = nullptr);

/** Sample count of one timeline hop at `sampleRate`. */
int timelineHopFrames (double sampleRate);
} // namespace velvet::render
