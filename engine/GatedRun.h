#pragma once

namespace velvet
{
/** Runs a section over a span of oversampled samples in place. A sample whose
    amount is not above 0 passes unchanged and leaves the section's state
    alone, so a section switched off freezes and later resumes. Audio thread. */
template <typename Section>
void runGated (Section& section, float* samples, const typename Section::Constants* constants, int numSamples) noexcept
{
    for (int j = 0; j < numSamples; ++j)
        if (constants[j].amount > 0.0f)
            samples[j] = section.process (samples[j], constants[j]);
}

/** runGated for both channels of a stereo span at once: the two channels'
    recursions are independent, so interleaving them lets the processor
    overlap them. */
template <typename Section>
void runGatedPair (Section& first, Section& second, float* firstSamples, float* secondSamples,
                   const typename Section::Constants* constants, int numSamples) noexcept
{
    for (int j = 0; j < numSamples; ++j)
        if (constants[j].amount > 0.0f)
        {
            firstSamples[j] = first.process (firstSamples[j], constants[j]);
            secondSamples[j] = second.process (secondSamples[j], constants[j]);
        }
}
} // namespace velvet
