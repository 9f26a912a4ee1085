/*
 * Decodes a whole audio file into memory and derives the figures the desk needs from it.
 * loadTrack() opens the file, copies it over piece by piece, then measures loudness and reduces
 * the samples to a row of peaks. A refusal leaves as an exception and a cancelled load as null, so
 * callers must handle both; refusalLine() words the reason for display.
 */
#include "plugin/desk/LoadedTrack.h"

#include "input/InputFile.h"
#include "measure/LoudnessMeter.h"
#include "common/RenderError.h"

namespace velvet::desk
{
namespace
{
    std::vector<float> overviewOf (const juce::AudioBuffer<float>& audio, int columns)
    {
        std::vector<float> peaks ((size_t) columns, 0.0f);
        const auto frames = (juce::int64) audio.getNumSamples();

        // An empty file has no sample to read, so its peaks stay at zero.
        if (frames == 0)
            return peaks;

        for (int c = 0; c < columns; ++c)
        {
            // The product is formed in 64 bits, as 10 million frames times column 1023 would
            // overflow an int.
            const auto start = (int) (frames * c / columns);
            // Each column covers at least one frame. With 512 frames in 1024 columns, columns 0
            // and 1 both read frame 0.
            const auto end = (int) juce::jmax ((juce::int64) start + 1, frames * (c + 1) / columns);

            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                peaks[(size_t) c] = juce::jmax (peaks[(size_t) c], audio.getMagnitude (ch, start, juce::jmin (end, (int) frames) - start));
        }

        return peaks;
    }
}

std::unique_ptr<LoadedTrack> loadTrack (const juce::File& file, const std::atomic<bool>& cancelled)
{
    auto reader = render::openInputFile (file);

    // The buffer counts samples in an int, so longer files are refused before the length is
    // narrowed below. At 48 kHz the limit is about 12.4 hours.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw render::RenderError (file.getFullPathName().toStdString() + ": too long to open on the desk");

    auto track = std::make_unique<LoadedTrack>();
    track->file = file;
    track->sampleRate = reader->sampleRate;
    track->bitsPerSample = (int) reader->bitsPerSample;
    track->formatName = reader->getFormatName();

    const auto frames = (int) reader->lengthInSamples;
    track->audio.setSize ((int) reader->numChannels, frames);

    // Read in pieces, so that a cancelled open stops soon.
    constexpr int piece = 1 << 16;
    juce::AudioBuffer<float> block ((int) reader->numChannels, piece);

    for (int position = 0; position < frames; position += piece)
    {
        if (cancelled.load())
            return nullptr;

        // The last piece may be short: 100000 frames are read as 65536 and then 34464.
        const int count = juce::jmin (piece, frames - position);
        render::readInputBlock (*reader, file, block, count, position);

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            track->audio.copyFrom (ch, position, block, ch, 0, count);
    }

    track->originalLufs = render::measureAudio (track->audio, track->sampleRate, nullptr,
                                                { false, false, false }).loudnessLufs;
    track->overview = overviewOf (track->audio, LoadedTrack::overviewColumns);
    return track;
}

juce::String refusalLine (const juce::File& file, const juce::String& reason)
{
    // The renderer's reasons start with the full path; the strip names the file.
    auto text = reason.startsWith (file.getFullPathName() + ":")
                    ? reason.fromFirstOccurrenceOf (":", false, false).trim()
                    : reason;
    return "Cannot open " + file.getFileName() + ": " + text + ". Nothing else changed.";
}
} // namespace velvet::desk
