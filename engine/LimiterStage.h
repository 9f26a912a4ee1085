#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velvet
{
/** The final limiter at the host rate. */
class LimiterStage
{
public:
    void prepare (double sampleRate, int numChannels, int maxBlockSize);
    void control (juce::AudioProcessorValueTreeState& parameters) noexcept;
    /** Returns the gain reduction to publish (0 while off). */
    float process (juce::AudioBuffer<float>& chunk) noexcept;
};
} // namespace velvet
