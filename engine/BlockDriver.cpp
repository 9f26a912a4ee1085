// The block driver: prepares the chain for a rate and block size and cuts
// host blocks into chunks the chain was prepared for.
#include "plugin/VelvetPress.h"

using namespace velvet;

void VelvetPress::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    maxBlockSize = juce::jmax (maximumExpectedSamplesPerBlock, 1);
    analysis.prepare (sampleRate);
    chain.prepare (sampleRate, maxBlockSize, getTotalNumOutputChannels(), controlValues());
    setLatencySamples (chain.latencySamples());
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

    chain.setTargets (controlValues());
    limiterStage.control (parameterTree);
    chain.process (chunk);
    gainReduction.store (limiterStage.process (chunk), std::memory_order_relaxed);
}
