/*
 * Turns a pulled stream of source frames into blocks at another rate. prepare() makes a
 * libsamplerate callback converter, read() asks it for output, and it calls pull() for input,
 * which has the producer fill chunk. The counters pulled and delivered give the backlog.
 */
#include "plugin/desk/PlaybackResampler.h"

#include <samplerate.h>
#include <stdexcept>

namespace velvet::desk
{
PlaybackResampler::~PlaybackResampler()
{
    release();
}

void PlaybackResampler::prepare (double sourceRate, double targetRate, int channels, int framesPerChunk, Producer newProducer)
{
    // Frees an earlier converter; if creation then fails, state stays null and isActive() is
    // false.
    release();

    int error = 0;
    state = src_callback_new (&PlaybackResampler::pull, SRC_SINC_MEDIUM_QUALITY, channels, &error, this);

    if (state == nullptr)
        throw std::runtime_error (std::string ("sample-rate converter: ") + src_strerror (error));

    producer = std::move (newProducer);
    chunkFrames = framesPerChunk;
    numChannels = channels;
    chunk.assign ((size_t) (channels * framesPerChunk), 0.0f);
    // libsamplerate wants output over input: 44100 to 48000 Hz gives about 1.088.
    ratio = targetRate / sourceRate;
    pulled = delivered = 0;
}

void PlaybackResampler::release()
{
    if (state != nullptr)
        src_delete (state);

    state = nullptr;
}

void PlaybackResampler::read (float* interleaved, int frames) noexcept
{
    long done = 0;

    // One call may return fewer frames than asked, so the rest is requested again until nothing
    // more comes.
    while (done < frames)
    {
        const auto got = src_callback_read (state, ratio, frames - done, interleaved + done * numChannels);

        if (got <= 0)
            break;

        done += got;
    }

    // Only a converter error leaves frames unwritten; silence is the safe answer.
    std::fill (interleaved + done * numChannels, interleaved + (long) frames * numChannels, 0.0f);
    delivered += frames;
}

long PlaybackResampler::pull (void* self, float** data)
{
    auto& me = *static_cast<PlaybackResampler*> (self);
    me.producer (me.chunk.data(), me.chunkFrames);
    me.pulled += me.chunkFrames;
    *data = me.chunk.data();
    return me.chunkFrames;
}

juce::String PlaybackResampler::describe (double sourceRate, double targetRate)
{
    return "played at " + juce::String (targetRate / 1000.0, 1) + " kHz through libsamplerate's sinc converter (from "
           + juce::String (sourceRate / 1000.0, 1) + " kHz)";
}
} // namespace velvet::desk
