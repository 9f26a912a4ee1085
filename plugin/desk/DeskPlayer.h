#pragma once

#include "plugin/desk/LoadedTrack.h"
#include "plugin/desk/MeterTap.h"
#include "plugin/desk/PlaybackResampler.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>

namespace velvet::desk
{
/** The desk's audio path, the audio device's callback: a track played through
    the processor at the track's own rate (then converted to the device's rate
    when they differ), or, without a track, the device's input through the
    processor. Compare swaps the master for the original, delayed by the
    processor's latency and matched in level, with a 20 ms crossfade. What is
    heard goes to the meters' tap at the track's rate.

    Reconfiguring (a track, the device's format) happens on the message thread
    under a spin lock that the audio thread only tries: a callback that finds
    it taken plays silence. Beyond that the audio thread neither allocates,
    locks nor blocks; transport requests reach it through atomics. */
class DeskPlayer final : public juce::AudioIODeviceCallback
{
public:
    explicit DeskPlayer (juce::AudioProcessor& processor);
    ~DeskPlayer() override;

    //==============================================================================
    // Message thread

    /** The device's format; the device's own start calls this too. Allocates. */
    void setDeviceFormat (double sampleRate, int blockSize, int inputChannels, int outputChannels);

    /** Plays `track` from its start, paused, and hands back the one it replaces
        (null: live input). Prepares the processor at the track's rate and
        channel count. Throws std::runtime_error when the rates cannot be converted. */
    std::unique_ptr<LoadedTrack> swapTrack (std::unique_ptr<LoadedTrack> track);

    const LoadedTrack* track() const noexcept { return current.get(); }

    void setPlaying (bool shouldPlay) noexcept;
    bool isPlaying() const noexcept { return playing.load(); }
    void setLooping (bool shouldLoop) noexcept { looping.store (shouldLoop); }
    bool isLooping() const noexcept { return looping.load(); }
    /** Moves playback to a frame of the track (what is heard next). */
    void seek (juce::int64 frame) noexcept;

    /** The frame of the track being heard now: the frames played, less the
        processor's latency, the converter's backlog and the device's output
        latency. 0..frames. */
    juce::int64 heardPosition() const noexcept;

    void setComparing (bool original) noexcept { comparing.store (original); }
    bool isComparing() const noexcept { return comparing.load(); }
    /** The gain (dB) the original is played at while comparing. */
    void setCompareGainDb (float gainDb) noexcept { compareGain.store (juce::Decibels::decibelsToGain (gainDb)); }

    /** Silences the live input (the track plays regardless). */
    void setInputMuted (bool muted) noexcept { inputMuted.store (muted); }
    bool isInputMuted() const noexcept { return inputMuted.load(); }

    /** Set by the device: samples between the output buffer and the speakers. */
    void setOutputLatency (int samples) noexcept { deviceOutputLatency.store (samples); }

    double deviceRate() const noexcept { return device.rate; }
    /** The rate the processor runs at: the track's, or the device's without one. */
    double processingRate() const noexcept { return processRate; }
    bool isConverting() const noexcept { return resampler.isActive(); }

    MeterTap& meterTap() noexcept { return tap; }

    //==============================================================================
    // Audio thread
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                           float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override {}

private:
    struct DeviceFormat
    {
        double rate = 48000.0;
        int blockSize = 512, inputs = 2, outputs = 2;
    };

    void configure (bool keepPosition);   // under the lock
    void produceTrack (int frames) noexcept;
    void produceLive (const float* const* inputs, int numInputs, int offset, int frames) noexcept;
    void processWork (int frames) noexcept;
    void produceInterleaved (float* interleaved, int frames) noexcept;
    void writeOutputs (float* const* outputs, int numOutputs, int offset, int from, int frames) noexcept;

    juce::AudioProcessor& processor;
    juce::SpinLock configLock;
    DeviceFormat device;
    std::unique_ptr<LoadedTrack> current;
    double processRate = 48000.0;
    int channels = 2, latency = 0, maxWork = 512;
    bool prepared = false;

    juce::AudioBuffer<float> work, dry, interleaved;
    juce::AudioBuffer<float> delayLine;
    int delayIndex = 0;
    int blockRead = 0;   // frames of `work` already played (track without conversion)
    juce::MidiBuffer noMidi;
    PlaybackResampler resampler;
    MeterTap tap;

    // Transport: the audio thread owns readPosition and publishes it.
    juce::int64 readPosition = 0, tailLeft = 0, sinceSeek = 0;
    std::atomic<juce::int64> publishedRead { 0 }, publishedSinceSeek { 0 }, seekRequest { -1 };
    std::atomic<double> publishedBacklog { 0.0 };
    std::atomic<bool> playing { false }, looping { false }, comparing { false }, inputMuted { true };
    std::atomic<float> compareGain { 1.0f };
    std::atomic<int> deviceOutputLatency { 0 };
    float compareMix = 0.0f;
};
} // namespace velvet::desk
