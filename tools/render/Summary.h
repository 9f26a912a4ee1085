#pragma once

#include "FileRender.h"

namespace velvet::render
{
/** The summary of one render as a few aligned lines for people. */
juce::String formatSummary (const RenderReport& report);

/** The summary of one render as one line of JSON (numbers in dB, LUFS, LU;
    null for minus infinity). */
juce::String formatSummaryJson (const RenderReport& report);
} // namespace velvet::render
