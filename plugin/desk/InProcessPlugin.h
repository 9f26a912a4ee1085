#pragma once

#include "hosting/PluginSource.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>

namespace velvet::desk
{
/** The desk's own processor offered to the renderer's pipeline as the
    instance a VST3 host makes of the built bundle: the same parameters under
    the numbers a VST3 host knows them by (the id's hash), the state blob
    handed over inside the host's state as the VST3 host hands it, the
    latency from preparation. So the pipeline masters with the very code
    velvet-render runs, without loading the bundle. Message thread, audio on
    one render thread. */
class InProcessInstance final : public juce::AudioPluginInstance
{
public:
    explicit InProcessInstance (std::unique_ptr<juce::AudioProcessor> processor);
    ~InProcessInstance() override;

    void fillInPluginDescription (juce::PluginDescription&) const override;
    const juce::String getName() const override { return inner->getName(); }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override { inner->releaseResources(); }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioPluginInstance::processBlock;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    double getTailLengthSeconds() const override { return inner->getTailLengthSeconds(); }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int size) override;

private:
    std::unique_ptr<juce::AudioProcessor> inner;
};

/** Makes InProcessInstances of new processors that all start from one
    state blob (the desk's setting when the export began). */
class InProcessSource final : public render::PluginSource
{
public:
    using Factory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

    InProcessSource (Factory makeProcessor, juce::MemoryBlock state);

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize) const override;

private:
    Factory makeProcessor;
    juce::MemoryBlock state;
};
} // namespace velvet::desk
