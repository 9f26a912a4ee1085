#pragma once

#include "engine/Lanes.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace velvet
{
/** Runs a tone section over a span of oversampled samples in place, for one
    channel or both channels of a stereo pair. Audio thread; no allocation.

    A section splits into its recursion (filters and envelopes: they must go
    sample by sample) and its output, which depends on nothing but the
    sample, the recursion's values for it and the constants, so it is worked
    four samples at a time in SSE lanes. The run goes in stretches: first the
    recursion over the stretch, both channels interleaved so their
    independent chains overlap, then the outputs. The arithmetic of every
    sample is that of the section's per-sample step, so the bits are too.

    A sample whose amount is not above 0 passes unchanged and leaves the
    section's state alone, so a section switched off freezes and later
    resumes. While no control glides (`steady`), constants[0] stands for every
    sample of the span: the per-sample gate and the gathering of constants
    into lanes drop out.

    The section provides ConstantsOf<T> (Constants = ConstantsOf<float>, a
    struct of floats whose first field is the amount), numFeatures,
    std::array<float, numFeatures> advance (float y, float x) (the recursion
    for one sample y, x being the chain's gained input there) and
    template <T, K> T output (const K&, T y, const std::array<T, numFeatures>&). */
template <typename Section>
class GatedRun
{
public:
    using Constants = typename Section::Constants;

    /** samples[ch] are worked in place; inputs[ch] is the chain's gained input
        (read only by sections that need it). */
    template <std::size_t numChannels>
    static void run (Section* const* sections, float* const* samples, const float* const* inputs,
                     const Constants* constants, int numSamples, bool steady) noexcept
    {
        if (! steady)
            runStretches<numChannels, false> (sections, samples, inputs, constants, numSamples);
        else if (constants[0].amount > 0.0f)
            runStretches<numChannels, true> (sections, samples, inputs, constants, numSamples);
    }

private:
    static constexpr int stretchLength = 64;
    static constexpr std::size_t numFeatures = Section::numFeatures;
    using ConstantLanes = typename Section::template ConstantsOf<Lanes>;
    using Features = float[numFeatures][(std::size_t) stretchLength];

    // Whether the section runs both channels' recursions side by side itself.
    template <typename S>
    static constexpr auto hasAdvanceBoth (int) -> decltype (&S::advanceBoth, bool()) { return true; }
    template <typename S>
    static constexpr bool hasAdvanceBoth (long) { return false; }

    static bool anyOn (const Constants* c, int n) noexcept
    {
        for (int j = 0; j < n; ++j)
            if (c[j].amount > 0.0f)
                return true;
        return false;
    }

    template <std::size_t numChannels, bool steady>
    static void runStretches (Section* const* sections, float* const* samples, const float* const* inputs,
                              const Constants* constants, int numSamples) noexcept
    {
        Features features[numChannels];
        const ConstantLanes steadyLanes = splatLanes<Section::template ConstantsOf> (constants[0]);

        // The recursion works on local copies: nothing else can reach them, so
        // the compiler keeps the filter states in registers instead of storing
        // them after every sample in case the sample buffers alias them.
        std::array<Section, numChannels> local;
        for (std::size_t ch = 0; ch < numChannels; ++ch)
            local[ch] = *sections[ch];

        for (int start = 0; start < numSamples; start += stretchLength)
        {
            const int n = std::min (stretchLength, numSamples - start);
            const Constants* c = constants + start;

            if (! steady && ! anyOn (c, n)) // a section switched off costs no more than the gate test
                continue;

            if constexpr (steady && numChannels == 2 && hasAdvanceBoth<Section> (0))
                Section::advanceBoth (local[0], local[1], samples[0] + start, samples[1] + start,
                                      inputs[0] + start, inputs[1] + start, n, features[0], features[1]);
            else
            for (int j = 0; j < n; ++j)
                for (std::size_t ch = 0; ch < numChannels; ++ch)
                {
                    const bool on = steady || c[j].amount > 0.0f;
                    const auto f = on ? local[ch].advance (samples[ch][start + j], inputs[ch][start + j])
                                      : std::array<float, numFeatures> {};
                    for (std::size_t i = 0; i < numFeatures; ++i)
                        features[ch][i][j] = f[i];
                }

            int j = 0;
            for (; j + 4 <= n; j += 4)
            {
                const ConstantLanes k = steady ? steadyLanes : gatherLanes<Section::template ConstantsOf> (c + j);

                for (std::size_t ch = 0; ch < numChannels; ++ch)
                {
                    std::array<Lanes, numFeatures> f;
                    for (std::size_t i = 0; i < numFeatures; ++i)
                        f[i] = loadLanes (&features[ch][i][j]);

                    float* y = samples[ch] + start + j;
                    const Lanes in = loadLanes (y);
                    const Lanes out = Section::output (k, in, f);
                    storeLanes (y, steady ? out : (k.amount > 0.0f ? out : in)); // off: a lane select, no arithmetic
                }
            }

            for (; j < n; ++j)
            {
                const Constants& k = steady ? constants[0] : c[j];
                if (! (k.amount > 0.0f))
                    continue;

                for (std::size_t ch = 0; ch < numChannels; ++ch)
                {
                    std::array<float, numFeatures> f;
                    for (std::size_t i = 0; i < numFeatures; ++i)
                        f[i] = features[ch][i][j];

                    float& y = samples[ch][start + j];
                    y = Section::output (k, y, f);
                }
            }
        }

        for (std::size_t ch = 0; ch < numChannels; ++ch)
            *sections[ch] = local[ch];
    }
};
} // namespace velvet
