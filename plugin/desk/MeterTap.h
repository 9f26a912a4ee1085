#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace velvet::desk
{
/** A copy of what the desk plays, handed from the audio thread to the meters
    through a lock-free FIFO. The audio thread pushes; the message thread
    pulls; the format changes only while the audio thread is kept out. */
class MeterTap
{
public:
    MeterTap();

    /** Sets the channels and rate of what follows and empties the FIFO.
        Message thread, with the audio thread kept out. */
    void setFormat (int channels, double sampleRate);

    int channels() const noexcept { return numChannels; }
    double sampleRate() const noexcept { return rate; }
    /** Changes with every setFormat(): the meters start again when it does. */
    int formatGeneration() const noexcept { return generation; }

    /** Copies `frames` frames of the first channels() channels of `audio`.
        Frames that do not fit are dropped (the meters then miss them). Audio thread. */
    void push (const juce::AudioBuffer<float>& audio, int frames) noexcept;

    /** Moves up to `destination`'s length of frames into it; returns how many. Message thread. */
    int pull (juce::AudioBuffer<float>& destination) noexcept;

private:
    static constexpr int capacity = 1 << 17;   // over a second at 96 kHz between two looks
    juce::AbstractFifo fifo { capacity };
    juce::AudioBuffer<float> store { 2, capacity };
    int numChannels = 2;
    double rate = 48000.0;
    int generation = 0;
};
} // namespace velvet::desk
