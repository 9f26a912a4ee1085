#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace velvet::render
{
/** The limiter's largest gain reduction over a file, measured from outside.

    The plug-in publishes its gain reduction only to its own panel, so the
    renderer runs a second instance with identical settings but the limiter
    switched off. Everything before the limiter is deterministic, so the two
    renders differ only by the limiter: a make-up gain (which, with the
    ceiling at 0 dB, equals the depth of the threshold: -1 dB gives +1 dB)
    and the gain it applied, detector and ceiling together. Sample by sample,
    reduction = limited / (unlimited x make-up); the meter keeps the smallest
    ratio, which is the reduction the plug-in's own meter shows at its
    deepest. Samples below -80 dBFS are left out: they carry no reliable ratio. */
class GainReductionMeter
{
public:
    /** `thresholdDb`: the limiter threshold in force, in dB (0 or below). */
    explicit GainReductionMeter (double thresholdDb);

    /** Compares `numSamples` frames of both renders from `start`. */
    void add (const juce::AudioBuffer<float>& limited, const juce::AudioBuffer<float>& unlimited,
              int start, int numSamples) noexcept;

    /** The largest reduction seen, in dB, 0 or more. */
    double maxReductionDb() const noexcept;

private:
    double makeup;
    double smallestRatio = 1.0;
};

/** The deepest gain reduction in dB of every `hopFrames` of two renders
    (the report's timeline) and of the whole, the largest of them. */
struct GainReductionTimeline
{
    std::vector<float> perHopDb;
    double maxDb = 0.0;
};

GainReductionTimeline measureGainReduction (const juce::AudioBuffer<float>& limited, const juce::AudioBuffer<float>& unlimited,
                                            double thresholdDb, int hopFrames);
} // namespace velvet::render
