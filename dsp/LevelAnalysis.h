#pragma once

#include "dsp/AnalysisRecord.h"
#include <juce_audio_processors/juce_audio_processors.h>

namespace velvet
{
/** Measures the incoming chunks for the editor and publishes an AnalysisRecord. */
class LevelAnalysis
{
public:
    /** Message thread, while audio is stopped: designs the filters for the host rate. */
    void prepare (double sampleRate);

    /** Audio thread: reads one chunk as it arrived; never modifies it. */
    void analyseChunk (const juce::AudioBuffer<float>& chunk, float inputGainDb, juce::AudioPlayHead* playHead) noexcept;

    AnalysisRecord& record() noexcept { return published; }

private:
    AnalysisRecord published;
};
} // namespace velvet
