#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace velvet::render
{
/** Opens a WAV, AIFF or FLAC file for reading and checks that it can be
    mastered: mono or stereo, at a rate the plug-in supports. Any thread.
    Throws RenderError naming the file. */
std::unique_ptr<juce::AudioFormatReader> openInputFile (const juce::File& file);
} // namespace velvet::render
