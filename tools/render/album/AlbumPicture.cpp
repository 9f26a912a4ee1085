/*
 * Paints one album as a single image and saves it as a PNG. The tracks' start times are summed
 * first, then TimeAxis turns a track's start plus a time within it into x for the three plots,
 * while yIn turns a value into y within one of them. The panels are painted from top to bottom
 * into one Graphics, so within a panel whatever is drawn later covers what is already there. One
 * setting serves the whole album, so its target, ceiling, threshold and trim are read from the
 * first track.
 */
#include "album/AlbumPicture.h"
#include "report/ReportLayout.h"
#include "report/ReportPicture.h"

#include <cmath>

namespace velvet::render
{
namespace layout = albumLayout;

namespace
{
    using namespace reportColours;
    const auto number = reportNumber;
    const auto drawFrame = drawReportFrame;

    /** Maps album time to x in every plot. */
    struct TimeAxis
    {
        double duration;
        // The loudness rectangle stands for all three plots, which works because they share the
        // same left edge and width (80 and 1440). At 60 s of a 240 s album, x is 80 + 0.25 * 1440
        // = 440.
        float xOf (double seconds) const
        {
            const auto area = layout::loudness.toFloat();
            // The tiny lower bound keeps an album of no length from dividing by zero: 0 s then
            // lands on the left edge.
            return area.getX() + (float) (seconds / juce::jmax (duration, 1.0e-9)) * area.getWidth();
        }
    };

    // Maps `top` to the area's upper edge and `bottom` to its lower one, with larger values higher
    // up. In the true-peak plot, -8 gives 550 + 9 / 18 * 130 = 615. Values outside the range are
    // held at the edge, so a curve cannot leave its plot; `top` must be above `bottom`.
    float yIn (juce::Rectangle<int> area, float value, float top, float bottom)
    {
        const auto clamped = juce::jlimit (bottom, top, value);
        return (float) area.getY() + (top - clamped) / (top - bottom) * (float) area.getHeight();
    }

    void drawLevelGrid (juce::Graphics& g, juce::Rectangle<int> area, float top, float bottom, float step)
    {
        g.setFont (reportFont (14.0f));
        // Taking off the remainder puts the lines on multiples of `step` rather than on the plot's
        // edge: a top of 1 and a bottom of -17 with step 6 give 0, -6 and -12. The step must be
        // above zero or the loop would not end.
        for (float v = top - std::fmod (top, step); v >= bottom; v -= step)
        {
            const auto y = yIn (area, v, top, bottom);
            g.setColour (grid);
            g.drawHorizontalLine ((int) y, (float) area.getX(), (float) area.getRight());
            g.setColour (dim);
            g.drawText (juce::String ((int) v), area.getX() - 62, (int) y - 9, 52, 18, juce::Justification::centredRight);
        }
    }

    /** One value per hop of one track, from the track's start, broken at -inf. */
    void drawSeries (juce::Graphics& g, const std::vector<float>& values, double hop, double offset, const TimeAxis& axis,
                     const std::function<float (float)>& yOf, juce::Colour colour, float width)
    {
        g.setColour (colour);
        // The curve is built in the track's own time; adding `offset` here moves it to its place
        // in the album.
        g.strokePath (brokenCurve (values, hop, [&] (double t) { return axis.xOf (offset + t); }, yOf),
                      juce::PathStrokeType (width));
    }
}

juce::Image drawAlbumPicture (const std::vector<RenderReport>& tracks, const AlbumFigures& album)
{
    // The software image type keeps the pixels in ordinary memory, so drawing does not depend on a
    // native graphics system.
    juce::Image image (juce::Image::RGB, layout::width, layout::height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (reportLayout::background);

    // Each entry is the total length of the tracks before it: tracks of 180 s and 240 s start at 0
    // and 180, and the album lasts 420 s.
    std::vector<double> starts;
    double duration = 0.0;
    for (const auto& t : tracks)
    {
        starts.push_back (duration);
        duration += t.sampleRate > 0.0 ? (double) t.frames / t.sampleRate : 0.0;
    }

    const TimeAxis axis { duration };
    // Needs at least one track, since front() of an empty vector is undefined.
    const auto& first = tracks.front();
    // Without a ceiling in the report, the line is drawn at 0 dBTP.
    const auto ceiling = first.ceilingDbtp.value_or (0.0);

    g.setColour (text);
    g.setFont (reportFont (24.0f));
    g.drawText ("Album of " + juce::String ((int) tracks.size()) + " tracks: " + number (album.input.loudnessLufs, 1) + " LUFS in, "
                    + number (album.output.loudnessLufs, 1) + " LUFS out"
                    + (first.targetLufs ? " (target " + number (*first.targetLufs, 1) + ")" : juce::String())
                    + ", true peak " + number (album.output.truePeakDb, 1) + " dBTP",
                20, 14, 1560, 30, juce::Justification::centredLeft);
    g.setColour (dim);
    g.setFont (reportFont (16.0f));
    // Lengths under two minutes read in seconds, longer ones in minutes: 90 s shows as "90.0 s",
    // 150 s as "2.5 min".
    g.drawText ((duration < 120.0 ? number (duration, 1) + " s" : number (duration / 60.0, 1) + " min") + ", threshold " + number (first.thresholdDb, 2) + " dB, trim "
                    + number (first.trimDb, 2) + " dB for every track   Velmor Astrane Zarel Master, velvet-render",
                20, 44, 1560, 22, juce::Justification::centredLeft);

    // Loudness: short-term curves, each track's integrated loudness, the target.
    drawFrame (g, layout::loudness, "Loudness along the album, LUFS: short-term input (grey) and master (orange), each track's integrated (white)"
                                    + juce::String (first.targetLufs ? ", target (blue)" : ""));
    drawLevelGrid (g, layout::loudness, reportLayout::loudnessTop, reportLayout::loudnessBottom, 6.0f);
    const auto yLoudness = [] (float v) { return yIn (layout::loudness, v, reportLayout::loudnessTop, reportLayout::loudnessBottom); };

    if (first.targetLufs)
    {
        const float dashes[] = { 10.0f, 6.0f };
        const auto y = yLoudness ((float) *first.targetLufs);
        g.setColour (reportLayout::target);
        g.drawDashedLine ({ (float) layout::loudness.getX(), y, (float) layout::loudness.getRight(), y }, dashes, 2, 2.0f);
    }

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const auto& t = tracks[i];
        // The input goes first so that the master's curve stays visible where the two overlap.
        drawSeries (g, t.inputTimeline.shortTermLufs, t.inputTimeline.hopSeconds, starts[i], axis, yLoudness, reportLayout::input, 1.5f);
        drawSeries (g, t.outputTimeline.shortTermLufs, t.outputTimeline.hopSeconds, starts[i], axis, yLoudness, reportLayout::output, 2.0f);

        const auto from = axis.xOf (starts[i]), to = axis.xOf (starts[i] + (double) t.frames / t.sampleRate);

        // A loudness of minus infinity gets no bar; without this test yIn would clamp it to the
        // plot's lower edge, where it would look like a measured value.
        if (std::isfinite (t.outputLevels.loudnessLufs))
        {
            g.setColour (text);
            // Two pixels are left free at each end, so the bars of neighbouring tracks stay apart.
            // The bar is 3 pixels high and centred on the value.
            g.fillRect (juce::Rectangle<float> (from + 2.0f, yLoudness ((float) t.outputLevels.loudnessLufs) - 1.5f, to - from - 4.0f, 3.0f));
        }

        // Boundaries and names.
        g.setColour (frame);
        for (const auto& area : { layout::loudness, layout::truePeak, layout::reduction })
            g.drawVerticalLine ((int) from, (float) area.getY(), (float) area.getBottom());

        g.setColour (dim);
        g.setFont (reportFont (13.0f));
        // The label is kept within its track's width, but given at least 10 pixels, and its text
        // may be squeezed to 70 % before it is cut.
        g.drawFittedText (juce::String ((int) i + 1) + " " + t.input.getFileNameWithoutExtension() + "  " + number (t.outputLevels.loudnessLufs, 1),
                          (int) from + 4, layout::loudness.getY() + 4, juce::jmax (10, (int) (to - from) - 8), 16,
                          juce::Justification::centredLeft, 1, 0.7f);
    }

    // True peak per hop against the ceiling.
    drawFrame (g, layout::truePeak, "True peak per 0.1 s, dBTP, against the ceiling (blue)");
    drawLevelGrid (g, layout::truePeak, layout::peakTop, layout::peakBottom, 6.0f);
    const auto yPeak = [] (float v) { return yIn (layout::truePeak, v, layout::peakTop, layout::peakBottom); };
    // The offset is one hop less than the track's start, so a curve time of one hop falls exactly
    // on the start.
    for (size_t i = 0; i < tracks.size(); ++i)
        drawSeries (g, tracks[i].outputTimeline.truePeakDb, tracks[i].outputTimeline.hopSeconds, starts[i] - tracks[i].outputTimeline.hopSeconds,
                    axis, yPeak, reportLayout::output, 1.2f);

    g.setColour (reportLayout::target);
    g.drawHorizontalLine ((int) yPeak ((float) ceiling), (float) layout::truePeak.getX(), (float) layout::truePeak.getRight());

    // Gain reduction.
    double deepest = 0.0;
    // The deepest reduction of all the tracks sets one scale for the plot, so their depths can be
    // compared by eye.
    for (const auto& t : tracks)
        deepest = juce::jmax (deepest, t.maxGainReductionDb);

    const auto range = reportLayout::reductionRange (deepest);
    drawFrame (g, layout::reduction, first.limiterOn ? "Limiter gain reduction, dB" : "Limiter gain reduction: limiter off");
    drawLevelGrid (g, layout::reduction, 0.0f, -range, range / 3.0f);

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const auto& t = tracks[i];
        if (t.gainReductionDb.empty())
            continue;

        juce::Path shape;
        const auto top = (float) layout::reduction.getY();
        // The filled shape leaves the zero line at the track's start, passes one point in the
        // middle of each hop and returns to zero at the track's end. With a hop of 0.1 s, the
        // value at index 3 sits at 0.35 s. Reductions are positive dB, hence the minus sign that
        // draws them downwards.
        shape.startNewSubPath (axis.xOf (starts[i]), top);
        for (size_t k = 0; k < t.gainReductionDb.size(); ++k)
            shape.lineTo (axis.xOf (starts[i] + ((double) k + 0.5) * t.outputTimeline.hopSeconds),
                          yIn (layout::reduction, -t.gainReductionDb[k], 0.0f, -range));
        shape.lineTo (axis.xOf (starts[i] + (double) t.frames / t.sampleRate), top);
        shape.closeSubPath();
        g.setColour (reportLayout::reductionColour.withAlpha (0.8f));
        g.fillPath (shape);
    }

    return image;
}

void writeAlbumPicture (const std::vector<RenderReport>& tracks, const AlbumFigures& album, const juce::File& file)
{
    writePng (drawAlbumPicture (tracks, album), file);
}
} // namespace velvet::render
