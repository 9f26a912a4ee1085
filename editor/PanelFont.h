#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velvet
{
/** The embedded bold sans (Liberation Sans Bold, metric-compatible with
    Arial), loaded once per process; null only if the font resource is missing. */
juce::Typeface::Ptr panelTypeface();

/** The panel's bold font at a height in pixels. */
juce::Font panelFont (float height);

/** How tall a font's capitals are, as a share of the font's height. */
float capHeightShare (const juce::Font&);

/** The smallest capital height, in pixels, of text whose size the panel
    chooses itself (the value readouts on the pale plate): below it the print
    stops being legible at the smallest window size. */
inline constexpr float minimumCapPixels = 6.0f;

/** Draws one line of text so that it stays legible down to a few pixels, as a
    font hinter would: the capitals are a whole number of device pixels tall
    (the font's height moved by less than half a pixel of capital to get
    there), the baseline lies on a pixel row and each glyph starts on a pixel
    column, so that the same letter always lands on the grid the same way.
    The line is centred on its capitals' height inside area (the way print on
    a panel is centred), placed horizontally by justification, and squeezed
    sideways to fit area when it is wider (to no less than 70 %). Draws with
    the context's current colour or gradient. */
void drawCrispText (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area,
                    const juce::Font&, juce::Justification = juce::Justification::centred);
} // namespace velvet
