// The block driver: prepares the engine for a rate and block size, cuts host
// blocks into chunks the engine was prepared for, and per chunk reads the
// controls, runs the analysis and the engine, and publishes the gain reduction.
#include "plugin/VelvetPress.h"
#include "dsp/HeldPeak.h"

using namespace velvet;

void VelvetPress::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    analysis.prepare (sampleRate);
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, getTotalNumOutputChannels(), controls.read());
    setLatencySamples (engine.latencySamples());
}

void VelvetPress::releaseResources()
{
    engine.release();
}

void VelvetPress::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! engine.isPrepared())
        return;

    const int total = buffer.getNumSamples();
    const int chunkSize = engine.maxChunkSize();

    for (int offset = 0; offset < total; offset += chunkSize)
    {
        const int length = juce::jmin (total - offset, chunkSize);
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, length);
        processChunk (chunk);
    }
}

void VelvetPress::processChunk (juce::AudioBuffer<float>& chunk) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto chunkControls = controls.read();

    auto& record = analysis.record();
    if (record.editorVisible.load (std::memory_order_relaxed) != 0)
        analysis.analyseChunk (chunk, chunkControls.chain[inputSlot], getPlayHead());

    const float reduction = engine.process (chunk, chunkControls);

    // The meter shows the deepest reduction since its last look, and nothing
    // while the limiter is off.
    if (engine.limiterStage().isOn())
        holdLargest (gainReduction, reduction);
    else
        gainReduction.store (0.0f, std::memory_order_relaxed);
}
