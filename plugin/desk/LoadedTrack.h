#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <atomic>
#include <memory>
#include <vector>

namespace velvet::desk
{
/** A track opened on the desk: the whole file decoded into memory at its own
    rate, with what the desk shows and matches it by. Immutable once loaded,
    so the audio thread can read it while the message thread looks at it. */
struct LoadedTrack
{
    juce::File file;
    juce::AudioBuffer<float> audio;      ///< one or two channels, the file's own rate
    double sampleRate = 0.0;             ///< Hz
    int bitsPerSample = 0;
    juce::String formatName;
    double originalLufs = 0.0;           ///< integrated loudness of the whole file, -inf for silence
    std::vector<float> overview;         ///< peak magnitude of each of overviewColumns pieces, 0..1+

    static constexpr int overviewColumns = 1024;

    int channels() const noexcept { return audio.getNumChannels(); }
    juce::int64 frames() const noexcept { return audio.getNumSamples(); }
    double seconds() const noexcept { return sampleRate > 0.0 ? (double) frames() / sampleRate : 0.0; }
};

/** Opens, checks and decodes a WAV, AIFF or FLAC file as the renderer does
    (the same checks and messages: mono or stereo only, damaged or truncated
    headers, non-finite samples), then measures its integrated loudness and
    its overview. Any thread but the audio thread. Throws
    velvet::render::RenderError with a one-line reason; returns null when
    `cancelled` becomes true. */
std::unique_ptr<LoadedTrack> loadTrack (const juce::File& file, const std::atomic<bool>& cancelled);

/** The one line the strip shows for a refused file: its name and the reason. */
juce::String refusalLine (const juce::File& file, const juce::String& reason);
} // namespace velvet::desk
