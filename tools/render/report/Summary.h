#pragma once

#include "report/RenderReport.h"

namespace velvet::render
{
/** How close a master must come to its loudness target, in LU. */
inline constexpr double loudnessTolerance = 0.1;

/** The lines on the target, the ceiling, the trim and the dither. */
juce::StringArray deliveryLines (const RenderReport& report);

/** The summary of one render as a few aligned lines for people. */
juce::String formatSummary (const RenderReport& report);

/** The summary of one render as one line of JSON (numbers in dB, LUFS, LU;
    null for minus infinity). */
juce::String formatSummaryJson (const RenderReport& report);
} // namespace velvet::render
