/*
 * Applies the true-peak limiter to a whole buffer, measures its reconstructed peak and converts
 * ceiling modes to and from their names, which must stay the same in both directions.
 */
#include "delivery/CeilingStage.h"
#include "delivery/TruePeakLimiter.h"
#include "measure/ConverterReconstruction.h"

#include <cmath>
#include <future>
#include <limits>

namespace velvet::render
{
const char* ceilingModeName (CeilingMode mode)
{
    return mode == CeilingMode::limit ? "limit" : "trim";
}

std::optional<CeilingMode> ceilingModeNamed (const juce::String& name)
{
    if (name == "limit")
        return CeilingMode::limit;
    if (name == "trim")
        return CeilingMode::trim;
    return std::nullopt;
}

void limitToCeiling (juce::AudioBuffer<float>& audio, double sampleRate, double ceilingDbtp)
{
    // These pointers lead into `audio` itself, which is why the limiting happens in place.
    std::vector<float*> channels;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        channels.push_back (audio.getWritePointer (ch));

    limitTruePeaks (channels, (size_t) audio.getNumSamples(), sampleRate, ceilingDbtp);
}

double reconstructedPeakDb (const juce::AudioBuffer<float>& audio)
{
    const auto count = (size_t) audio.getNumSamples();
    const auto peakOf = [&] (int ch) { return reconstructedPeak (audio.getReadPointer (ch), count); };

    std::vector<std::future<float>> others;
    for (int ch = 1; ch < audio.getNumChannels(); ++ch)
        others.push_back (std::async (std::launch::async, peakOf, ch));

    // Channel 0 is measured on the calling thread, so stereo starts only one more.
    float peak = audio.getNumChannels() > 0 ? peakOf (0) : 0.0f;
    for (auto& other : others)
        peak = std::max (peak, other.get());

    // Zero has no logarithm, so silence or a buffer without channels gives -inf; a peak of 0.5
    // gives about -6.02.
    return peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -std::numeric_limits<double>::infinity();
}
} // namespace velvet::render
