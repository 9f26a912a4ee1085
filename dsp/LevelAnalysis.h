#pragma once

#include "dsp/AnalysisRecord.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <array>
#include <cstdint>

namespace velvet
{
/** Measures the chunks entering the chain while the editor shows and publishes
    the results in an AnalysisRecord: a decimated waveform history, a level, three
    band energies at the host rate, an input-clip flag and the host's tempo and
    beat phase. The processor owns one; the editor reads record() through the
    helpers in AnalysisReader.h. Adds no latency and never touches the audio. */
class LevelAnalysis
{
public:
    static constexpr int numChannels = 2;   // channels the history and the bands look at
    static constexpr int numFilters = 5;    // per channel: 2 high-pass, 2 low-pass, 1 band-pass

    /** Message thread, while audio is stopped (prepareToPlay). Sets the decimation
        step to about one entry per 0.1 ms of audio, restarts the decimation phase and
        designs and clears the band filters for sampleRate (Hz). A rate that is not
        finite is taken as 44100 Hz, others are held to 8000..384000 Hz. The record and
        the running history count are kept. Allocates. */
    void prepare (double sampleRate);

    /** Audio thread, only while the editor shows: analyses one chunk as it arrived
        (never modifies it) and increments the record's update counter last.
        inputGainDb is the raw input-gain parameter (dB; -100 or less is silence),
        used only for the clip flag. playHead may be null. No allocation, no lock. */
    void analyseChunk (const juce::AudioBuffer<float>& chunk, float inputGainDb, juce::AudioPlayHead* playHead) noexcept;

    /** The published record; lives as long as this object. */
    AnalysisRecord& record() noexcept { return published; }
    const AnalysisRecord& record() const noexcept { return published; }

    /** Decimation step in samples: 1 before prepare, 4 at 44.1 kHz, 5 at 48 kHz. */
    int step() const noexcept { return analysisStep; }
    /** Index in the next chunk of the next sample the history takes. */
    int phase() const noexcept { return analysisPhase; }

private:
    void addHistory (const float* a, const float* b, int numSamples) noexcept;
    void measureBands (const juce::AudioBuffer<float>& chunk) noexcept;
    void testClip (const juce::AudioBuffer<float>& chunk, float inputGainDb) noexcept;
    void readHostPosition (juce::AudioPlayHead* playHead) noexcept;

    AnalysisRecord published;

    // Per channel: [0] [1] high-pass, [2] [3] low-pass (each pair a fourth-order
    // Butterworth), [4] band-pass. State carries over from chunk to chunk and is
    // frozen while the editor is hidden.
    std::array<std::array<juce::dsp::IIR::Filter<float>, numFilters>, numChannels> analysisFilters;
    int analysisStep = 1;
    int analysisPhase = 0;
    std::uint32_t historyCounter = 0;   // unsigned: wraps at 2^32 without overflow
};
} // namespace velvet
