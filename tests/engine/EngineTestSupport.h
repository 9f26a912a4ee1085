// Helpers shared by the engine tests: a processor with settable parameters
// and test signals.
#pragma once

#include "plugin/VelvetPress.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace enginetest
{
// Takes the value in the parameter's own unit and stores it by way of the 0 to 1 scale. That round
// trip can shift it slightly, so a test that needs the exact value must read it back from the
// tree.
inline void setPlain (VelvetPress& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameterTree.getParameter (id);
    // An unknown id throws, so a misspelt one fails the test instead of leaving a default in place
    // unnoticed.
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline std::unique_ptr<VelvetPress> preparedProcessor (double sampleRate, int blockSize)
{
    auto processor = std::make_unique<VelvetPress>();
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

/** A two-tone stereo test signal (channels slightly different), peak about `peak`. */
inline void fillMusic (juce::AudioBuffer<float>& buffer, double sampleRate, float peak, int startSample = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Time counts from startSample, so a block made with startSample 256 continues the
            // wave of a 256-sample block made with 0, without a jump.
            const double t = (startSample + i) / sampleRate;
            // The weights add up to 1, which bounds the level by `peak`. Channel 1 differs by 3 Hz
            // in the low tone and 1 radian in the high one.
            const double v = 0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 3.0 * ch) * t)
                           + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 2750.0 * t + ch);
            buffer.setSample (ch, i, (float) (peak * v));
        }
}

inline juce::AudioBuffer<float> musicBuffer (int channels, int samples, double sampleRate, float peak, int startSample = 0)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    fillMusic (buffer, sampleRate, peak, startSample);
    return buffer;
}

inline void process (VelvetPress& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

/** Runs `totalSamples` of the test signal through in blocks of `blockSize`, returning the output. */
inline juce::AudioBuffer<float> runMusic (VelvetPress& processor, int channels, int totalSamples, int blockSize, double sampleRate, float peak)
{
    auto output = musicBuffer (channels, totalSamples, sampleRate, peak);
    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const int length = juce::jmin (blockSize, totalSamples - start);
        // The view refers to output's memory, so processing overwrites the input in place. The
        // last block may be shorter: 4096 samples in blocks of 1000 end with 96.
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), channels, start, length);
        process (processor, view);
    }
    return output;
}

inline float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    // std::max keeps the old peak when the sample is NaN, so a NaN goes unseen here; tests that
    // care check for it separately.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
    return peak;
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    // Comparing bytes is stricter than ==: 0.0 and -0.0 differ, while NaNs with the same bits
    // match.
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace enginetest
