/*
 * Supplies the inputs that the analysis tests feed to the code under test: a play head whose
 * answer the test sets, and audio buffers filled from a formula. The constant and sine builders
 * both go through makeBuffer, which calls the formula once per channel and sample. Nothing is
 * shared between calls, so a signal that spans several buffers has to be continued by the caller
 * through a start index.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>
#include <functional>

namespace velvet::testing
{
/** A host transport under the test's control. */
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    // While empty, getPosition reports that the host has no position at all.
    juce::Optional<PositionInfo> position;

    juce::Optional<PositionInfo> getPosition() const override { return position; }

    static PositionInfo at (juce::Optional<double> bpm, juce::Optional<double> quarterNotes, bool playing)
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (quarterNotes);
        info.setIsPlaying (playing);
        return info;
    }
};

/** A buffer of numChannels x numSamples filled by sample (channel, index). */
inline juce::AudioBuffer<float> makeBuffer (int numChannels, int numSamples, const std::function<float (int, int)>& sample)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, sample (ch, i));

    return buffer;
}

inline juce::AudioBuffer<float> constantBuffer (int numChannels, int numSamples, float value)
{
    return makeBuffer (numChannels, numSamples, [value] (int, int) { return value; });
}

/** A sine of the given amplitude and frequency on every channel. */
inline juce::AudioBuffer<float> sineBuffer (int numChannels, int numSamples, double frequency, double sampleRate,
                                            float amplitude = 1.0f, int startIndex = 0)
{
    // Passing 512 as startIndex continues a tone after a first buffer of 512 samples without a
    // jump in phase.
    return makeBuffer (numChannels, numSamples, [=] (int, int i) {
        return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (startIndex + i) / sampleRate);
    });
}
} // namespace velvet::testing
