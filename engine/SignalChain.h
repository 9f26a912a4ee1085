#pragma once

#include "engine/AttackSection.h"
#include "engine/BodySection.h"
#include "engine/Controls.h"
#include "engine/DensitySection.h"
#include "engine/SheenSection.h"
#include "engine/TapeSection.h"

#include <juce_dsp/juce_dsp.h>
#include <array>
#include <memory>
#include <vector>

namespace velvet
{
/** The 4x oversampled chain: input gain, Body, Density, Tape, Sheen, Attack
    and output gain, with the seven controls gliding over linear 25 ms ramps.

    Control values come in slot order (Controls::Chain). A chunk is upsampled, then worked stage by stage in short
    spans: the smoothed controls and every section's constants are computed
    once per oversampled sample, then each section runs over the span for each
    channel. No stage feeds an earlier one, so this is the same as running the
    whole chain sample by sample. */
class SignalChain
{
public:
    static constexpr int maxChannels = 2;

    /** Message thread, audio stopped. Builds the oversampler for numChannels
        (1 or 2) and chunks of up to maxBlockSize host samples, designs every
        section for 4 x sampleRate (Hz), clears their state and starts the
        smoothers at the given values without a ramp. Allocates. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels, const Controls::Chain& targets);

    /** Audio thread: moves every control to the given values at once, without a ramp. */
    void jumpTo (const Controls::Chain& targets) noexcept;

    /** Drops the oversampler; the chain then leaves audio alone until the next prepare. */
    void release() noexcept;

    bool isPrepared() const noexcept { return oversampler != nullptr; }

    /** The oversampler's round trip in host samples (0 while unprepared). */
    int latencySamples() const noexcept;

    /** Audio thread, once per chunk: new targets; a changed target starts a
        full 25 ms ramp from where the value stands. */
    void setTargets (const Controls::Chain& targets) noexcept;

    /** Audio thread: runs a chunk of at most maxBlockSize samples in place.
        Delays the audio by latencySamples(). Does nothing while unprepared.

        An infinite or NaN sample, arriving or made by the chain, goes out as
        the arithmetic carries it in this chunk; the chain then clears the
        oversampler and every section's filters, as a prepare does (controls
        keep gliding where they are), so the next chunk is clean again. */
    void process (juce::AudioBuffer<float>& chunk) noexcept;

    /** The current smoothed value of a slot (decibels or amount). */
    float smoothedValue (int slot) const noexcept { return smoothers[(size_t) slot].getCurrentValue(); }

    const BodySection& body (int channel) const noexcept { return bodySections[(size_t) channel]; }
    const DensitySection& density (int channel) const noexcept { return densitySections[(size_t) channel]; }
    const AttackSection& attack (int channel) const noexcept { return attackSections[(size_t) channel]; }

private:
    /** Oversampled samples worked per stage-by-stage pass: keeps the constant
        arrays small and in cache whatever the host's block size. */
    static constexpr int spanLength = 256;

    bool containsNonFinite (const juce::dsp::AudioBlock<float>& block) const noexcept;
    void clearFilterState() noexcept;
    /** Fills the span's constants; true when no control glides, and then only index 0 is filled and stands for all. */
    bool computeConstants (int numSamples) noexcept;
    void computeConstantsAt (int index) noexcept;
    void runSections (const juce::dsp::AudioBlock<float>& upsampled, int start, int numChannels, int numSamples, bool steady) noexcept;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int numPreparedChannels = 0;

    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numSlots> smoothers;

    std::array<BodySection, maxChannels> bodySections;
    std::array<DensitySection, maxChannels> densitySections;
    std::array<SheenSection, maxChannels> sheenSections;
    std::array<AttackSection, maxChannels> attackSections;

    // Per oversampled sample of the current span, shared by the channels.
    std::vector<float> inputGains, outputGains;
    std::vector<BodySection::Constants> bodyConstants;
    std::vector<DensitySection::Constants> densityConstants;
    std::vector<TapeSection::Constants> tapeConstants;
    std::vector<SheenSection::Constants> sheenConstants;
    std::vector<AttackSection::Constants> attackConstants;

    // Each channel's gained input for the span: Attack's gates read it.
    std::array<std::vector<float>, maxChannels> gainedInput;
};
} // namespace velvet
