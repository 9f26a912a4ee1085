// The block driver: prepares the chain for a rate and block size and cuts
// host blocks into chunks the chain was prepared for.
#include "plugin/VelvetPress.h"
#include "dsp/HeldPeak.h"

#include <cmath>

using namespace velvet;

void VelvetPress::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Longer host blocks are cut into chunks anyway; the bound keeps an absurd
    // block size from asking for gigabytes of oversampling buffers.
    maxBlockSize = juce::jlimit (1, (int) LimiterEngine::maxFramesLimit, maximumExpectedSamplesPerBlock);
    analysis.prepare (sampleRate);

    if (std::isfinite (sampleRate) && sampleRate > 0.0)
        chain.prepare (sampleRate, maxBlockSize, getTotalNumOutputChannels(), controlValues());
    else
        chain.release(); // no usable rate: stay unprepared and leave the audio alone

    setLatencySamples (chain.latencySamples());
    firstChunkSincePrepare = true;
    limiterStage.prepare (sampleRate, getTotalNumOutputChannels(), maxBlockSize);
}

void VelvetPress::releaseResources()
{
    chain.release();
}

void VelvetPress::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! chain.isPrepared())
        return;

    const int total = buffer.getNumSamples();

    for (int offset = 0; offset < total; offset += maxBlockSize)
    {
        const int length = juce::jmin (total - offset, maxBlockSize);
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, length);
        processChunk (chunk);
    }
}

void VelvetPress::processChunk (juce::AudioBuffer<float>& chunk) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    auto& record = analysis.record();
    if (record.editorVisible.load (std::memory_order_relaxed) != 0)
        analysis.analyseChunk (chunk, cachedParameters[inputSlot]->load (std::memory_order_relaxed), getPlayHead());

    // Values that arrive between preparation and the first audio are where the
    // audio starts, as if they had come before preparation. The LV2 wrapper
    // prepares when the plug-in is instantiated, so a host restores a session
    // after that; without this the first 25 ms would glide in from the defaults.
    if (firstChunkSincePrepare)
        chain.jumpTo (controlValues());
    else
        chain.setTargets (controlValues());

    firstChunkSincePrepare = false;
    limiterStage.control (parameterTree);
    chain.process (chunk);
    const float reduction = limiterStage.process (chunk);

    // The meter shows the deepest reduction since its last look, and nothing
    // while the limiter is off.
    if (limiterStage.isOn())
        holdLargest (gainReduction, reduction);
    else
        gainReduction.store (0.0f, std::memory_order_relaxed);
}
