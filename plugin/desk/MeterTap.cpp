/*
 * Copies audio between two threads through a ring: push() and pull() each ask the FIFO for a range
 * of store, which comes in two parts when it wraps past the end. They copy both parts channel by
 * channel, and the FIFO's position moves on only when the scope object is destroyed, after the
 * copying.
 */
#include "plugin/desk/MeterTap.h"

namespace velvet::desk
{
MeterTap::MeterTap()
{
    store.clear();
}

void MeterTap::setFormat (int channels, double sampleRate)
{
    numChannels = juce::jlimit (1, 2, channels);
    rate = sampleRate;
    fifo.reset();
    ++generation;
}

void MeterTap::push (const juce::AudioBuffer<float>& audio, int frames) noexcept
{
    const auto scope = fifo.write (juce::jmin (frames, fifo.getFreeSpace()));
    int offset = 0;

    for (auto [start, size] : { std::pair { scope.startIndex1, scope.blockSize1 }, std::pair { scope.startIndex2, scope.blockSize2 } })
    {
        // A mono buffer fills both stored channels, since the source index stops at its last
        // channel.
        for (int ch = 0; ch < numChannels && size > 0; ++ch)
            store.copyFrom (ch, start, audio, juce::jmin (ch, audio.getNumChannels() - 1), offset, size);

        offset += size;
    }
}

int MeterTap::pull (juce::AudioBuffer<float>& destination) noexcept
{
    const auto scope = fifo.read (juce::jmin (destination.getNumSamples(), fifo.getNumReady()));
    int offset = 0;

    for (auto [start, size] : { std::pair { scope.startIndex1, scope.blockSize1 }, std::pair { scope.startIndex2, scope.blockSize2 } })
    {
        for (int ch = 0; ch < numChannels && ch < destination.getNumChannels() && size > 0; ++ch)
            destination.copyFrom (ch, offset, store, ch, start, size);

        offset += size;
    }

    return offset;
}
} // namespace velvet::desk
