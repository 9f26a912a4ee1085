#pragma once

#include "report/RenderReport.h"

namespace velvet::render
{
/** How close a master must come to its loudness target, in LU. */
inline constexpr double loudnessTolerance = 0.1;

/** How far the master's loudness (the album's, for a track) lies from the
    target, in LU: positive when it is quieter. Without a target, nothing. */
std::optional<double> targetShortfallLu (const RenderReport& report);

/** The format of a file's samples, as people name it: "16-bit", "32-bit float". */
juce::String sampleFormatName (int bits, bool isFloat);

/** One-line warnings: the input's flat tops at full scale, samples the
    output file clipped. */
juce::StringArray warningLines (const RenderReport& report);

/** The lines on the target, the ceiling, the trim and the dither. */
juce::StringArray deliveryLines (const RenderReport& report);

/** The summary of one render as a few aligned lines for people. */
juce::String formatSummary (const RenderReport& report);

/** The summary of one render as one line of JSON (numbers in dB, LUFS, LU;
    null for minus infinity). */
juce::String formatSummaryJson (const RenderReport& report);
} // namespace velvet::render
