#include "InputFile.h"
#include "RenderError.h"

#include <cmath>

namespace velvet::render
{
std::unique_ptr<juce::AudioFormatReader> openInputFile (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();

    if (file.isDirectory())
        throw RenderError (path + ": is a directory");

    if (! file.existsAsFile())
        throw RenderError (path + ": no such file");

    if (! file.hasReadAccess())
        throw RenderError (path + ": not readable (permission denied)");

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw RenderError (path + ": not a readable WAV, AIFF or FLAC file");

    if (reader->numChannels != 1 && reader->numChannels != 2)
        throw RenderError (path + ": " + std::to_string (reader->numChannels)
                           + " channels; only mono and stereo files can be mastered");

    if (! (reader->sampleRate >= 8000.0 && reader->sampleRate <= 384000.0))
        throw RenderError (path + ": sample rate " + std::to_string ((long) reader->sampleRate)
                           + " Hz is outside 8000..384000 Hz");

    if (reader->lengthInSamples < 0)
        throw RenderError (path + ": the file's length is damaged");

    // The length comes from the file's header; past the data actually present
    // the reader supplies silence, so a damaged header would make the render
    // run on for hours. Stored samples take at least their bit depth, FLAC's
    // constant frames (a few bytes for up to 65535 frames) excepted.
    const auto bitsPerFrame = (juce::int64) reader->numChannels * juce::jmax (1, (int) reader->bitsPerSample);
    const auto compression = reader->getFormatName() == "FLAC file" ? (juce::int64) 8192 : (juce::int64) 1;
    if (reader->lengthInSamples > file.getSize() * 8 * compression / bitsPerFrame)
        throw RenderError (path + ": the header claims " + std::to_string (reader->lengthInSamples)
                           + " frames, more than the file holds (damaged or truncated file?)");

    return reader;
}

void readInputBlock (juce::AudioFormatReader& reader, const juce::File& file,
                     juce::AudioBuffer<float>& buffer, int frames, juce::int64 position)
{
    if (! reader.read (&buffer, 0, frames, position, true, true))
        throw RenderError (file.getFullPathName().toStdString() + ": read error (damaged file?)");

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);

        for (int i = 0; i < frames; ++i)
            if (! std::isfinite (samples[i]))
                throw RenderError (file.getFullPathName().toStdString() + ": a NaN or infinite sample at frame "
                                   + std::to_string (position + i));
    }
}
} // namespace velvet::render
