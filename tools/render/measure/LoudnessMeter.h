#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <vector>

namespace velvet::render
{
/** The absolute gate, -70 LUFS, as the mean K-weighted energy of a block. */
extern const double absoluteGateEnergy;

/** The loudness in LUFS of a mean K-weighted energy, -inf for none. */
double energyToLufs (double energy);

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
    3 s window ending with the hop, -inf while it holds nothing), and the
    hop's sample and true peak in dB. */
struct LevelTimeline
{
    double hopSeconds = 0.1;
    std::vector<float> peak, shortTermLufs, samplePeakDb, truePeakDb;
};

/** What a measurement computes: the search's trials need the integrated
    loudness and the true peak only. */
struct MeterParts
{
    bool truePeak = true;
    bool range = true;
    bool peaksOfEveryPiece = true;   ///< lastPeaksDb() exact for every add(), not only the whole's peak
};

/** Integrated loudness, loudness range, sample peak and true peak of a
    stream of audio after ITU-R BS.1770 and EBU Tech 3342, computed the way
    libebur128 computes them (its K-weighting, 400 ms blocks every 100 ms,
    3 s short-term blocks every second for the range, its 49-tap 4x
    true-peak interpolator below 96 kHz and 2x below 192 kHz), block by block
    and vectorised; the tests hold it to libebur128 within 0.01. A mono
    stream counts as dual mono (a mono file played on both speakers), as
    mastering meters do. Not real-time: call from a render thread. */
class LoudnessMeter
{
public:
    /** Throws RenderError for a rate under 8 kHz or no channels. */
    LoudnessMeter (int channels, double sampleRate, MeterParts parts = {});

    /** Adds `numSamples` frames of `buffer` from `start`. */
    void add (const juce::AudioBuffer<float>& buffer, int start, int numSamples);

    /** The figures of everything added so far. */
    LevelFigures figures() const;

    /** Short-term loudness (last 3 s) in LUFS, -inf when it holds nothing. */
    double shortTermLufs() const;

    /** Sample and true peak, in dB, of the frames of the last add() (the
        true peak only when `peaksOfEveryPiece`; else at least the sample
        peak, and the whole's where it is the loudest so far). */
    std::pair<double, double> lastPeaksDb() const { return { lastSamplePeakDb, lastTruePeakDb }; }

    /** The energies of the 400 ms blocks above the absolute gate so far,
        for a loudness of several streams gated together. */
    const std::vector<double>& blockEnergies() const noexcept { return blocks; }

    /** The energies of every whole 400 ms block so far, 100 ms apart, the
        gates not applied: the n-th covers the stream's 100 ms pieces n..n+3. */
    std::vector<double> everyBlockEnergy() const;

private:
    void filterAndSum (const float* source, int channel, int numSamples);
    void filterAndSumPair (const float* first, const float* second, int channel, int numSamples);
    float truePeakOf (const float* source, int channel, int numSamples, float floor);
    void closeSubBlock();

    int numChannels;
    MeterParts parts;
    double channelWeight;
    int subBlockFrames, subBlockFill = 0;
    int oversampling = 1;
    std::vector<std::vector<float>> phases;          ///< interpolator taps per output phase, newest sample first
    int historyLength = 0;
    static constexpr int chunkFrames = 64;
    float interpolatorGain = 1.0f;                   ///< the largest sum of one phase's taps' magnitudes
    std::vector<std::vector<float>> history;         ///< the last input samples per channel, for the interpolator
    std::vector<float> scratch, phaseOut;
    double b[5] {}, a[5] {};
    std::vector<std::array<double, 5>> filterState;
    double currentSubBlock = 0.0;
    std::vector<double> subBlocks;                   ///< K-weighted energy sums of each whole 100 ms
    std::vector<double> blocks, shortTermBlocks;
    double samplePeak = 0.0, truePeak = 0.0;
    double lastSamplePeakDb = 0.0, lastTruePeakDb = 0.0;
    juce::int64 framesSinceShortTerm = 0;
};

/** Measures a whole buffer; fills `timeline` (hop 0.1 s) and
    `blockEnergies` (LoudnessMeter::blockEnergies()) when not null. */
LevelFigures measureAudio (const juce::AudioBuffer<float>& audio, double sampleRate,
                           LevelTimeline* timeline = nullptr, MeterParts parts = {},
                           std::vector<double>* blockEnergies = nullptr);

/** The integrated loudness (LUFS) of several meters' streams gated together
    as one programme, -inf when all of it is below the gate. */
double combinedLoudnessLufs (const std::vector<const std::vector<double>*>& blockEnergies);

/** Sample count of one timeline hop at `sampleRate`. */
int timelineHopFrames (double sampleRate);
} // namespace velvet::render
