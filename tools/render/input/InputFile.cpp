#include "input/InputFile.h"
#include "common/RenderError.h"

#include <cmath>
#include <cstring>

namespace velvet::render
{
namespace
{
    /** WAV (RIFF, RF64) and AIFF (FORM) files are lists of chunks, each with
        its size. The framework reads a metadata chunk (cue points, markers,
        text) by the size it claims, so a few bytes claiming gigabytes make it
        allocate and walk them for minutes. Every chunk but the audio data
        must fit in the file; the audio data's claim is checked against the
        frames once the file is open. Other files are left to the readers. */
    void checkChunkSizes (const juce::File& file, const std::string& path)
    {
        juce::BufferedInputStream in (new juce::FileInputStream (file), 1 << 16, true);
        char id[4] {};

        if (in.read (id, 4) != 4)
            return;

        const bool rf64 = std::memcmp (id, "RF64", 4) == 0;
        const bool littleEndian = rf64 || std::memcmp (id, "RIFF", 4) == 0;
        if (! littleEndian && std::memcmp (id, "FORM", 4) != 0)
            return;

        in.skipNextBytes (8); // the container's size and its form type
        const auto total = in.getTotalLength();

        while (in.getPosition() + 8 <= total && in.read (id, 4) == 4)
        {
            const auto size = (juce::int64) (juce::uint32) (littleEndian ? in.readInt() : in.readIntBigEndian());
            const bool audio = std::memcmp (id, "data", 4) == 0 || std::memcmp (id, "SSND", 4) == 0;

            if (size > total - in.getPosition())
            {
                if (audio)
                    return; // RF64's placeholder size, or a truncated file: judged by its frames

                std::string name (id, 4);
                for (auto& c : name)
                    c = (c >= 32 && c < 127) ? c : '?';
                throw RenderError (path + ": its '" + name + "' chunk claims " + std::to_string (size)
                                   + " bytes, more than the file holds (damaged or truncated file?)");
            }

            in.setPosition (in.getPosition() + size + (size & 1));
        }
    }
}

std::unique_ptr<juce::AudioFormatReader> openInputFile (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();

    if (file.isDirectory())
        throw RenderError (path + ": is a directory");

    if (! file.existsAsFile())
        throw RenderError (path + ": no such file");

    if (! file.hasReadAccess())
        throw RenderError (path + ": not readable (permission denied)");

    checkChunkSizes (file, path);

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

    // The framework's readers copy a few thousand bytes at a time, whole
    // frames only: a frame larger than that (a damaged bit depth) would
    // leave them reading nothing, for ever.
    if (reader->bitsPerSample < 1 || reader->bitsPerSample > 64)
        throw RenderError (path + ": a bit depth of " + std::to_string (reader->bitsPerSample)
                           + " bits per sample (damaged header?)");

    // WAV and AIFF samples are stored in whole bytes: the framework's readers
    // step through frames of channels x bits / 8 bytes, which a smaller depth
    // makes zero (they divide by it) and an odd one misreads.
    if (reader->getFormatName() != "FLAC file" && reader->bitsPerSample % 8 != 0)
        throw RenderError (path + ": a bit depth of " + std::to_string (reader->bitsPerSample)
                           + " bits per sample; WAV and AIFF samples are read in whole bytes (8, 16, 24, 32 or 64 bits)");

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
