#pragma once

#include "dsp/AnalysisRecord.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

namespace velvet
{
/** What the panel needs from the processor that opens it, and nothing more.
    Everything it points to belongs to the processor and outlives the panel. */
struct EditorLink
{
    /** The processor the panel belongs to (the host's editor contract needs it). */
    juce::AudioProcessor& processor;
    /** The host parameters that the dials, switches and faders attach to. */
    juce::AudioProcessorValueTreeState& parameters;
    /** The limiter's deepest gain reduction (0..1) since the panel last took
        it (see dsp/HeldPeak.h): the audio thread holds it, the panel's timer
        takes it. May be null. */
    std::atomic<float>* gainReduction = nullptr;
    /** The analysis record: the panel reads it and writes only its editorVisible
        flag, from the message thread. May be null. */
    AnalysisRecord* published = nullptr;
};
} // namespace velvet
