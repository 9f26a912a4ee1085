/*
 * Feeds the input to the plug-in block by block and copies what comes back, shifted by the
 * latency, into a buffer of the input's length.
 */
#include "hosting/PluginPass.h"
#include "common/LargeBuffer.h"
#include "common/RenderError.h"

namespace velvet::render
{
juce::AudioBuffer<float> renderThrough (HostedPlugin& plugin, const juce::AudioBuffer<float>& input,
                                        int latency, int blockSize, const std::atomic<bool>& cancelled,
                                        const std::function<void (double)>& progress, const juce::String& what)
{
    const int channels = input.getNumChannels();
    const int total = input.getNumSamples();
    auto output = makeLargeBuffer (channels, total);
    juce::AudioBuffer<float> block (channels, blockSize);
    int readPosition = 0, written = 0;

    while (written < total)
    {
        if (cancelled.load())
            throw RenderError (what.toStdString() + ": interrupted");

        // Past the end of the input the block is silence: the tail that
        // flushes the plug-in's delay line.
        const int real = juce::jlimit (0, blockSize, total - readPosition);
        // The plug-in's output is read back from this same buffer, so a short or silent block
        // would otherwise still carry the previous block's sound.
        block.clear();

        for (int ch = 0; ch < channels; ++ch)
            if (real > 0)
                block.copyFrom (ch, 0, input, ch, readPosition, real);

        plugin.process (block);

        // Output sample k belongs to input sample k - latency.
        const int first = juce::jlimit (0, blockSize, latency - readPosition);
        // With a latency of 700, blocks of 512 and a long input, the first block is dropped whole
        // (first 512, count 0), the second keeps 324 frames from frame 188, and later ones start
        // at 0.
        const int count = juce::jmin (blockSize - first, total - written);

        for (int ch = 0; ch < channels && count > 0; ++ch)
            output.copyFrom (ch, written, block, ch, first, count);

        written += juce::jmax (0, count);
        readPosition += blockSize;
        progress (total > 0 ? (double) written / (double) total : 1.0);
    }

    return output;
}
} // namespace velvet::render
