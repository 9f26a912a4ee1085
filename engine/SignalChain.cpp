/*
 * Runs a chunk through the oversampler and a fixed row of sections, in place. process upsamples,
 * then for each span computeConstants advances the smoothers and fills the constant arrays before
 * runSections reads them, and finally the result is downsampled into the caller's buffer. The
 * constants are shared by the channels, while filter state belongs to each channel's own sections.
 * prepare must come first, since it sizes the arrays and builds the oversampler whose presence
 * marks the chain as prepared.
 */
#include "engine/SignalChain.h"
#include "engine/NonFiniteScan.h"
#include "engine/SectionMath.h"

namespace velvet
{
void SignalChain::prepare (double sampleRate, int maxBlockSize, int numChannels, const Controls::Chain& targets)
{
    numPreparedChannels = juce::jlimit (1, maxChannels, numChannels);
    maxBlockSize = juce::jmax (1, maxBlockSize);

    // Two 2x half-band stages, integer latency so the host can compensate it exactly.
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) numPreparedChannels, 2,
                                                                     juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                     true, true);
    oversampler->initProcessing ((size_t) maxBlockSize);
    oversampler->reset();

    const double oversampledRate = 4.0 * sampleRate;

    // Both channels are prepared even for mono, since clearFilterState resets both as well.
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        bodySections[(size_t) ch].prepare (oversampledRate);
        densitySections[(size_t) ch].prepare (oversampledRate);
        sheenSections[(size_t) ch].prepare (oversampledRate);
        attackSections[(size_t) ch].prepare (oversampledRate);
    }

    // Never below 4, because maxBlockSize is at least 1; process steps by this size, and a step of
    // 0 would never end. A block of 32 gives 128, a block of 512 gives 256.
    const auto span = (size_t) juce::jmin (spanLength, 4 * maxBlockSize);
    inputGains.assign (span, 0.0f);
    outputGains.assign (span, 0.0f);
    bodyConstants.assign (span, {});
    densityConstants.assign (span, {});
    tapeConstants.assign (span, {});
    sheenConstants.assign (span, {});
    attackConstants.assign (span, {});
    for (auto& channel : gainedInput)
        channel.assign (span, 0.0f);

    // Counted in oversampled samples because the smoothers advance once for each of them: 48000 Hz
    // gives 192000 * 0.025 = 4800 steps.
    const int rampSteps = (int) std::floor (oversampledRate * 0.025);

    for (size_t slot = 0; slot < smoothers.size(); ++slot)
    {
        smoothers[slot].reset (rampSteps);
        smoothers[slot].setCurrentAndTargetValue (targets[slot]);
    }
}

void SignalChain::release() noexcept
{
    // Destroys the oversampler itself, unlike oversampler->reset(), which only clears its filters.
    oversampler.reset();
}

int SignalChain::latencySamples() const noexcept
{
    return oversampler != nullptr ? juce::roundToInt (oversampler->getLatencyInSamples()) : 0;
}

void SignalChain::jumpTo (const Controls::Chain& targets) noexcept
{
    // Setting current and target together also ends a ramp under way, so the next span is steady
    // unless new targets arrive first.
    for (size_t slot = 0; slot < smoothers.size(); ++slot)
        smoothers[slot].setCurrentAndTargetValue (targets[slot]);
}

void SignalChain::setTargets (const Controls::Chain& targets) noexcept
{
    // An unchanged target is ignored by the smoother, so calling this for every chunk does not
    // restart a ramp that is still running.
    for (size_t slot = 0; slot < smoothers.size(); ++slot)
        smoothers[slot].setTargetValue (targets[slot]);
}

void SignalChain::process (juce::AudioBuffer<float>& chunk) noexcept
{
    // Channels beyond the prepared count are left as they came.
    const int channels = juce::jmin (chunk.getNumChannels(), numPreparedChannels);

    if (oversampler == nullptr || channels == 0 || chunk.getNumSamples() == 0)
        return;

    juce::dsp::AudioBlock<float> block (chunk.getArrayOfWritePointers(), (size_t) channels, (size_t) chunk.getNumSamples());
    // The block refers to the chunk's own memory, while upsampled refers to the oversampler's
    // buffer. The sections change that buffer, and processSamplesDown reads it back.
    auto upsampled = oversampler->processSamplesUp (block);
    const int total = (int) upsampled.getNumSamples();
    const int span = (int) inputGains.size();

    // With a span of 256, 100 host samples become 400 oversampled ones, worked as 256 and then
    // 144. Filters and smoothers carry on across the seam.
    for (int start = 0; start < total; start += span)
    {
        const int length = juce::jmin (span, total - start);
        const bool steady = computeConstants (length);
        runSections (upsampled, start, channels, length, steady);
    }

    oversampler->processSamplesDown (block);

    // One bad sample would otherwise live on in every recursive filter and
    // keep the output NaN (or, behind the limiter, silent) until the next
    // prepare. A bad input sample shows in this chunk's output even at its
    // last position, because the half-band stages answer every input at once
    // through their direct paths; only an overflow inside the chain at the
    // very last oversampled sample would show (and be cleared) a chunk later.
    if (containsNonFinite (block))
        clearFilterState();
}

bool SignalChain::containsNonFinite (const juce::dsp::AudioBlock<float>& block) const noexcept
{
    bool found = false;
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        found = found || velvet::containsNonFinite (block.getChannelPointer (ch), (int) block.getNumSamples());
    return found;
}

void SignalChain::clearFilterState() noexcept
{
    // Tape runs through static calls and has no entry here. The smoothers are left alone so that a
    // glide continues.
    oversampler->reset();

    for (int ch = 0; ch < maxChannels; ++ch)
    {
        bodySections[(size_t) ch].reset();
        densitySections[(size_t) ch].reset();
        sheenSections[(size_t) ch].reset();
        attackSections[(size_t) ch].reset();
    }
}

bool SignalChain::computeConstants (int numSamples) noexcept
{
    // One gliding control is enough to have the whole span worked out sample by sample. A
    // 4800-step ramp over full spans of 256 ends 192 samples into its 19th span, which still
    // counts as ramping; the 20th is steady.
    bool ramping = false;
    for (const auto& smoother : smoothers)
        ramping = ramping || smoother.isSmoothing();

    if (ramping)
    {
        for (int j = 0; j < numSamples; ++j)
            computeConstantsAt (j);
        return false;
    }

    // Nothing is gliding: every sample of the span gets the same values, so
    // work them out once; the stages read index 0 for the whole span. The
    // smoothers stand still, so they need no advancing.
    computeConstantsAt (0);
    return true;
}

void SignalChain::computeConstantsAt (int index) noexcept
{
    // Each getNextValue moves its smoother one step, so a slot must be read exactly once per
    // sample; a second read would shorten the ramp. A settled smoother just returns its target.
    const auto j = (size_t) index;
    const float inDb = smoothers[inputSlot].getNextValue();
    const float body = smoothers[bodySlot].getNextValue();
    const float density = smoothers[densitySlot].getNextValue();
    const float tape = smoothers[tapeSlot].getNextValue();
    const float sheen = smoothers[sheenSlot].getNextValue();
    const float attack = smoothers[attackSlot].getNextValue();
    const float outDb = smoothers[outputSlot].getNextValue();

    // Comes before the output gain, which reads loudBlend from it. At an attack of 1 the output
    // gain falls by 2.7 dB, less 1.55 dB times loudBlend.
    attackConstants[j] = AttackSection::constantsFor (attack);
    inputGains[j] = juce::Decibels::decibelsToGain (inDb);
    // Attack boosts; the output gain gives part of that back.
    outputGains[j] = juce::Decibels::decibelsToGain (outDb - 2.7f * attack + 1.55f * attackConstants[j].loudBlend);
    bodyConstants[j] = BodySection::constantsFor (body);
    densityConstants[j] = DensitySection::constantsFor (density);
    tapeConstants[j] = TapeSection::constantsFor (tape);
    sheenConstants[j] = SheenSection::constantsFor (sheen);
}

void SignalChain::runSections (const juce::dsp::AudioBlock<float>& upsampled, int start, int numChannels, int numSamples, bool steady) noexcept
{
    std::array<float*, maxChannels> y {};

    for (int ch = 0; ch < numChannels; ++ch)
    {
        y[(size_t) ch] = upsampled.getChannelPointer ((size_t) ch) + start;
        float* x = gainedInput[(size_t) ch].data();

        if (steady)
            juce::FloatVectorOperations::multiply (x, y[(size_t) ch], inputGains[0], numSamples);
        else
            juce::FloatVectorOperations::multiply (x, y[(size_t) ch], inputGains.data(), numSamples);
        // The sections overwrite y, so x keeps the gained input as it was for Attack, which needs
        // it after four other sections have run.
        std::copy (x, x + numSamples, y[(size_t) ch]);
    }

    // The order of the calls is the order of the sound: each section works on what the previous
    // one left in y. Both branches must keep the same order, or mono and stereo would differ.
    if (numChannels == 2)
    {
        BodySection::processPair (bodySections[0], bodySections[1], y[0], y[1], bodyConstants.data(), numSamples, steady);
        DensitySection::processPair (densitySections[0], densitySections[1], y[0], y[1], densityConstants.data(), numSamples, steady);
        TapeSection::process (y[0], tapeConstants.data(), numSamples, steady);
        TapeSection::process (y[1], tapeConstants.data(), numSamples, steady);
        SheenSection::processPair (sheenSections[0], sheenSections[1], y[0], y[1], sheenConstants.data(), numSamples, steady);
        AttackSection::processPair (attackSections[0], attackSections[1], y[0], y[1],
                                    gainedInput[0].data(), gainedInput[1].data(), attackConstants.data(), numSamples, steady);
    }
    else
    {
        bodySections[0].process (y[0], bodyConstants.data(), numSamples, steady);
        densitySections[0].process (y[0], densityConstants.data(), numSamples, steady);
        TapeSection::process (y[0], tapeConstants.data(), numSamples, steady);
        sheenSections[0].process (y[0], sheenConstants.data(), numSamples, steady);
        attackSections[0].process (y[0], gainedInput[0].data(), attackConstants.data(), numSamples, steady);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // In a steady span only index 0 was written; the other entries may still hold gains from
        // an earlier glide, so the array form would apply outdated values.
        if (steady)
            juce::FloatVectorOperations::multiply (y[(size_t) ch], outputGains[0], numSamples);
        else
            juce::FloatVectorOperations::multiply (y[(size_t) ch], outputGains.data(), numSamples);
    }
}
} // namespace velvet
