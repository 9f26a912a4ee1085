#include "engine/MasteringEngine.h"

#include <cmath>

namespace velvet
{
void MasteringEngine::prepare (double sampleRate, int maxBlockSize, int numChannels, const Controls& controls)
{
    // Longer host blocks are cut into chunks anyway; the bound keeps an absurd
    // block size from asking for gigabytes of oversampling buffers.
    maxChunk = juce::jlimit (1, (int) LimiterEngine::maxFramesLimit, maxBlockSize);

    if (std::isfinite (sampleRate) && sampleRate > 0.0)
        chain.prepare (sampleRate, maxChunk, numChannels, controls.chain);
    else
        chain.release(); // no usable rate: stay unprepared and leave the audio alone

    limiter.prepare (sampleRate, numChannels, maxChunk);
    firstPieceSincePrepare = true;
}

void MasteringEngine::release() noexcept
{
    chain.release();
}

float MasteringEngine::process (juce::AudioBuffer<float>& chunk, const Controls& controls) noexcept
{
    const int total = chunk.getNumSamples();

    if (total <= maxChunk)
        return processPiece (chunk, controls);

    float deepest = 0.0f;

    for (int offset = 0; offset < total; offset += maxChunk)
    {
        juce::AudioBuffer<float> piece (chunk.getArrayOfWritePointers(), chunk.getNumChannels(), offset, juce::jmin (maxChunk, total - offset));
        deepest = juce::jmax (deepest, processPiece (piece, controls));
    }

    return deepest;
}

float MasteringEngine::processPiece (juce::AudioBuffer<float>& piece, const Controls& controls) noexcept
{
    if (! chain.isPrepared())
        return 0.0f;

    // Values that arrive between preparation and the first audio are where the
    // audio starts, as if they had come before preparation. The LV2 wrapper
    // prepares when the plug-in is instantiated, so a host restores a session
    // after that; without this the first 25 ms would glide in from the defaults.
    if (firstPieceSincePrepare)
        chain.jumpTo (controls.chain);
    else
        chain.setTargets (controls.chain);

    firstPieceSincePrepare = false;
    limiter.control (controls);
    chain.process (piece);
    return limiter.process (piece);
}
} // namespace velvet
