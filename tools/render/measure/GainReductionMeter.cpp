/*
 * Compares a limited render with an unlimited one, sample by sample, and turns the smallest ratio
 * of actual to expected level into decibels of gain reduction. The timeline function gives each
 * hop a fresh meter, so a hop's figure owes nothing to earlier ones, and keeps the largest as the
 * whole's. Both buffers must be frame-aligned, and the limited one's length drives the loop.
 */
#include "measure/GainReductionMeter.h"

#include <cmath>

namespace velvet::render
{
namespace
{
    constexpr double floorLevel = 1.0e-4; // -80 dBFS
}

GainReductionMeter::GainReductionMeter (double thresholdDb)
    : makeup (std::pow (10.0, -thresholdDb / 20.0))
{
}

void GainReductionMeter::add (const juce::AudioBuffer<float>& limited, const juce::AudioBuffer<float>& unlimited,
                              int start, int numSamples) noexcept
{
    const int channels = juce::jmin (limited.getNumChannels(), unlimited.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* with = limited.getReadPointer (ch, start);
        const auto* without = unlimited.getReadPointer (ch, start);

        for (int i = 0; i < numSamples; ++i)
        {
            const double expected = std::abs ((double) without[i]) * makeup;

            // Skipping quiet samples also keeps the division below away from zero.
            if (! std::isfinite (expected) || expected < floorLevel)
                continue;

            smallestRatio = std::min (smallestRatio, std::abs ((double) with[i]) / expected);
        }
    }
}

double GainReductionMeter::maxReductionDb() const noexcept
{
    // The ratio starts at 1.0 and only falls, so samples louder than expected read as no
    // reduction. The clamp keeps a limited sample of exactly 0 from reaching log10 and caps the
    // result at 240 dB.
    const double db = -20.0 * std::log10 (std::max (smallestRatio, 1.0e-12));
    // Rounding of the float renders leaves a few millionths of a dB.
    return db < 1.0e-4 ? 0.0 : db;
}

GainReductionTimeline measureGainReduction (const juce::AudioBuffer<float>& limited, const juce::AudioBuffer<float>& unlimited,
                                            double thresholdDb, int hopFrames)
{
    GainReductionTimeline result;

    for (int start = 0; start < limited.getNumSamples(); start += hopFrames)
    {
        GainReductionMeter hop (thresholdDb);
        hop.add (limited, unlimited, start, juce::jmin (hopFrames, limited.getNumSamples() - start));
        result.perHopDb.push_back ((float) hop.maxReductionDb());
        result.maxDb = std::max (result.maxDb, hop.maxReductionDb());
    }

    return result;
}
} // namespace velvet::render
