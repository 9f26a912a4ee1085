#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velvet::render
{
/** Signs of a clipped recording: runs of consecutive samples of one channel
    held at the input word's full scale. */
struct FullScaleRuns
{
    juce::int64 runs = 0;         ///< runs of `minimumRun` samples or more
    juce::int64 firstFrame = -1;  ///< where the first run starts, -1 without one
};

/** The samples a run needs: one or two samples at full scale happen in
    healthy masters; three in a row are a flat top. */
inline constexpr int fullScaleMinimumRun = 3;

/** Finds the runs in `audio` as read from a file of `bits` bits (`isFloat`:
    a float file, whose full scale is 1.0): samples of one channel, each at
    the word's largest value or its smallest (within 2^-23, as decoding
    leaves them), equal to each other. Any thread; one pass. */
FullScaleRuns findFullScaleRuns (const juce::AudioBuffer<float>& audio, int bits, bool isFloat);
} // namespace velvet::render
