#pragma once

#include "delivery/OutputQuantiser.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>
#include <optional>

namespace velvet::render
{
/** The audio format that writes `file`, chosen by its extension (.wav,
    .aif/.aiff, .flac). Throws RenderError for anything else. */
std::unique_ptr<juce::AudioFormat> formatForOutput (const juce::File& file);

/** Throws RenderError when `format` cannot store `bits` (32 means float). */
void checkBitDepth (juce::AudioFormat& format, int bits, const juce::File& file);

/** An audio file written to a hidden temporary sibling and renamed into place
    by commit(), so a failed or interrupted render never leaves a partial file
    under the final name. Without commit() the temporary file is deleted.
    Integer files (8, 16, 24 bits) go through an OutputQuantiser: TPDF
    dither at the word's last bit unless `dither` is false; 32-bit float
    files are written as they are. */
class OutputFile
{
public:
    /** Opens the temporary file. Throws RenderError. */
    OutputFile (const juce::File& target, double sampleRate, int channels, int bits, bool dither);
    ~OutputFile();

    /** Appends `numSamples` frames from `source` starting at `start`. Throws RenderError. */
    void write (const juce::AudioBuffer<float>& source, int start, int numSamples);

    /** Appends the frames like write(), then replaces them in `audio` with
        the values the file holds after its bit-depth conversion (dither,
        rounding, clipping), exactly as a reader of the file gets them back:
        the file as written, measured without reading it again. */
    void writeAndKeepAsWritten (juce::AudioBuffer<float>& audio, int start, int numSamples);

    /** Finishes the file and renames it to the target. Throws RenderError. */
    void commit();

    const juce::File& target() const noexcept { return targetFile; }

    /** Samples beyond full scale that an integer file clipped; 0 for float. */
    juce::int64 clippedSamples() const noexcept { return quantiser ? quantiser->clippedSamples() : 0; }

private:
    juce::File targetFile;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::optional<OutputQuantiser> quantiser;
};
} // namespace velvet::render
