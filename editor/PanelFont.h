#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velvet
{
/** The embedded bold sans (Liberation Sans Bold, metric-compatible with
    Arial), loaded once per process; null only if the font resource is missing. */
juce::Typeface::Ptr panelTypeface();

/** The panel's bold font at a height in pixels. */
juce::Font panelFont (float height);
} // namespace velvet
