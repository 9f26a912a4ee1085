#pragma once

#include "report/RenderReport.h"

#include "report/ReportLayout.h"

#include <functional>
#include <vector>

namespace velvet::render
{
/** The pictures' typeface (the panel's own, compiled in) at `height` pixels. */
juce::Font reportFont (float height);

/** The report pictures' palette: figures, secondary text, grid lines, frames. */
namespace reportColours
{
    inline const juce::Colour text { 0xffe8e8ec }, dim { 0xff9aa0ac }, grid { 0xff2c3038 }, frame { 0xff4a505c };
}

/** A figure with `decimals` places, "-inf" where it is not finite. */
juce::String reportNumber (double value, int decimals);

/** A path through one value per hop, broken where a value is not finite
    (silence measured as -inf). Value i is drawn at x = xOfTime ((i + 1) x
    hopSeconds), the end of its hop. */
juce::Path brokenCurve (const std::vector<float>& values, double hopSeconds,
                        const std::function<float (double)>& xOfTime, const std::function<float (float)>& yOf);

/** A plot's dark field inside a frame, its title above it. */
void drawReportFrame (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title);

/** Encodes `image` as PNG and writes it through a temporary file. Throws RenderError. */
void writePng (const juce::Image& image, const juce::File& file);

/** Draws the report of one master: waveform envelopes, short-term loudness
    with the target, gain reduction, peak markers near the ceiling and the
    summary figures. Any thread; needs no display. */
juce::Image drawReportPicture (const RenderReport& report);

/** Draws the picture and writes it as PNG through a temporary file.
    Throws RenderError. */
void writeReportPicture (const RenderReport& report, const juce::File& file);
} // namespace velvet::render
