#pragma once

#include "dsp/LevelAnalysis.h"
#include "engine/LimiterStage.h"
#include "engine/SignalChain.h"
#include "plugin/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>

/** The mastering processor: a 4x oversampled tone chain followed by a limiter
    at the host rate. One instance per plug-in instance. */
class VelvetPress final : public juce::AudioProcessor
{
public:
    VelvetPress();
    ~VelvetPress() override;

    // Host contract
    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool supportsDoublePrecisionProcessing() const override { return false; }
    bool canAddBus (bool) const override { return false; }
    bool canRemoveBus (bool) const override { return false; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void reset() override {}

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Audio engine (engine/BlockDriver.cpp)
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** The host parameters; the editor attaches to it, the engine reads it. */
    juce::AudioProcessorValueTreeState parameterTree;

    /** Published for the editor: the limiter's deepest gain reduction (0..1)
        since the editor last took it (see dsp/HeldPeak.h); 0 while off. */
    std::atomic<float>& getGainReduction() noexcept { return gainReduction; }
    /** Published for the editor: the analysis of the incoming audio. */
    velvet::AnalysisRecord& getAnalysisRecord() noexcept { return analysis.record(); }

private:
    static BusesProperties busesProperties();
    void keepParametersMissingFrom (juce::ValueTree& restored) const;
    void processChunk (juce::AudioBuffer<float>& chunk) noexcept;
    /** The value a slot's smoother heads for: 0 for a switched-off section. */
    float controlValue (int slot) const noexcept;
    std::array<float, velvet::numSlots> controlValues() const noexcept;

    std::array<std::atomic<float>*, velvet::numCachedParameters> cachedParameters {};
    velvet::SignalChain chain;
    std::atomic<float> gainReduction { 0.0f };
    velvet::LevelAnalysis analysis;
    velvet::LimiterStage limiterStage;
    int maxBlockSize = 1;
    bool firstChunkSincePrepare = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelvetPress)
};
