#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace velvet::render
{
/** The audio format that writes `file`, chosen by its extension (.wav,
    .aif/.aiff, .flac). Throws RenderError for anything else. */
std::unique_ptr<juce::AudioFormat> formatForOutput (const juce::File& file);

/** Throws RenderError when `format` cannot store `bits` (32 means float). */
void checkBitDepth (juce::AudioFormat& format, int bits, const juce::File& file);

/** An audio file written to a hidden temporary sibling and renamed into place
    by commit(), so a failed or interrupted render never leaves a partial file
    under the final name. Without commit() the temporary file is deleted. */
class OutputFile
{
public:
    /** Opens the temporary file. Throws RenderError. */
    OutputFile (const juce::File& target, double sampleRate, int channels, int bits);
    ~OutputFile();

    /** Appends `numSamples` frames from `source` starting at `start`. Throws RenderError. */
    void write (const juce::AudioBuffer<float>& source, int start, int numSamples);

    /** Finishes the file and renames it to the target. Throws RenderError. */
    void commit();

    const juce::File& target() const noexcept { return targetFile; }

private:
    juce::File targetFile;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
} // namespace velvet::render
