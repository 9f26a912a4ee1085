#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace velvet::render
{
/** Opens a WAV, AIFF or FLAC file for reading and checks that it can be
    mastered: mono or stereo, at a rate the plug-in supports. Any thread.
    Throws RenderError naming the file. */
std::unique_ptr<juce::AudioFormatReader> openInputFile (const juce::File& file);

/** Reads `frames` frames from `position` into the start of `buffer`, zeros
    past the end of the file, and checks that every sample is finite. Render
    thread. Throws RenderError naming the file for a read error or a NaN or
    infinite sample. */
void readInputBlock (juce::AudioFormatReader& reader, const juce::File& file,
                     juce::AudioBuffer<float>& buffer, int frames, juce::int64 position);
} // namespace velvet::render
