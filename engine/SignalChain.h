#pragma once

#include <juce_dsp/juce_dsp.h>
#include <array>

namespace velvet
{
/** The 4x oversampled chain: input gain, the five tone sections, output gain. */
class SignalChain
{
public:
    void prepare (double sampleRate, int maxBlockSize, int numChannels, const std::array<float, 7>& controlValues);
    void release() noexcept;
    bool isPrepared() const noexcept { return prepared; }
    int latencySamples() const noexcept { return 0; }
    void setTargets (const std::array<float, 7>& controlValues) noexcept;
    void process (juce::AudioBuffer<float>& chunk) noexcept;

private:
    bool prepared = false;
};
} // namespace velvet
