#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

namespace velvet::desk
{
/** Converts the desk's playback from a track's rate to the audio device's,
    with libsamplerate's band-limited sinc converter (SRC_SINC_MEDIUM_QUALITY:
    a 90 % pass band and about 97 dB of rejection, aliasing filtered out when
    going down). It pulls source frames through a producer as it needs them.
    Output is time-aligned with the input (libsamplerate absorbs its filter's
    delay). prepare() allocates; read() is real-time safe. */
class PlaybackResampler
{
public:
    /** Fills `interleaved` (channels x frames) with source frames at the
        source rate and returns `frames`. Called from read(), on its thread. */
    using Producer = std::function<void (float* interleaved, int frames)>;

    PlaybackResampler() = default;
    ~PlaybackResampler();

    /** Sets up a conversion from `sourceRate` to `targetRate` (Hz) for
        `channels` channels, pulling `chunkFrames` source frames at a time.
        Message thread. Throws std::runtime_error when libsamplerate refuses. */
    void prepare (double sourceRate, double targetRate, int channels, int chunkFrames, Producer producer);

    /** Frees the converter. */
    void release();

    bool isActive() const noexcept { return state != nullptr; }

    /** Writes `frames` frames at the target rate to `interleaved`. Audio thread. */
    void read (float* interleaved, int frames) noexcept;

    /** Source frames pulled so far but not yet heard at the output. */
    double sourceBacklog() const noexcept { return (double) pulled - (double) delivered / ratio; }

    /** target / source. */
    double conversionRatio() const noexcept { return ratio; }

    /** What the strip says about the conversion. */
    static juce::String describe (double sourceRate, double targetRate);

private:
    static long pull (void* self, float** data);

    SRC_STATE* state = nullptr;
    Producer producer;
    std::vector<float> chunk;
    int chunkFrames = 0, numChannels = 0;
    double ratio = 1.0;
    juce::int64 pulled = 0, delivered = 0;
};
} // namespace velvet::desk
