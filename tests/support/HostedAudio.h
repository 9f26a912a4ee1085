#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace velvet::testing
{
/** Runs `blocks` blocks of 512 stereo samples of a quarter-scale sine
    through a hosted (already prepared) instance and returns the last block:
    a host playing on after its editor came and went. Message thread. */
inline juce::AudioBuffer<float> processSineBlocks (juce::AudioProcessor& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < blocks; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (i + 512 * block)));
        plugin.processBlock (buffer, midi);
    }
    return buffer;
}
} // namespace velvet::testing
