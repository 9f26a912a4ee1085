#include "InputFile.h"
#include "RenderError.h"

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

    return reader;
}
} // namespace velvet::render
