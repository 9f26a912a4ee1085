/*
 * Paints the report of one render into an in-memory image and saves images as PNG.
 * drawReportPicture works out the file's duration and the ceiling once and hands them to the
 * plots, which turn times and levels into pixels through the reportLayout functions. The column of
 * figures ends with the text of deliveryLines, so picture and written summary give the same
 * verdicts. The drawing helpers share one Graphics and leave their colour and font set on it, so a
 * helper sets what it needs before it draws. Encoding and writing failures leave writePng as a
 * RenderError.
 */
#include "report/ReportPicture.h"
#include "common/RenderError.h"
#include "report/Summary.h"

#include "RenderFont.h"
#include "measure/LongTermSpectrum.h"

#include <cmath>
#include <limits>

namespace velvet::render
{
namespace layout = reportLayout;

juce::Font reportFont (float height)
{
    // Built on the first call and kept from then on. C++ guards the initialisation of a local
    // static against concurrent first calls, which matters because pictures may be drawn on any
    // thread.
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (RenderFont::LiberationSansBold_ttf,
                                                                          (size_t) RenderFont::LiberationSansBold_ttfSize);
    return juce::Font (typeface).withHeight (height);
}

juce::String reportNumber (double value, int decimals)
{
    // NaN and +inf also read "-inf" here, since the test is only for finiteness.
    return std::isfinite (value) ? juce::String (value, decimals) : juce::String ("-inf");
}

juce::Path brokenCurve (const std::vector<float>& values, double hopSeconds,
                        const std::function<float (double)>& xOfTime, const std::function<float (float)>& yOf)
{
    juce::Path path;
    bool drawing = false;

    for (size_t i = 0; i < values.size(); ++i)
    {
        if (! std::isfinite (values[i]))
        {
            // A gap ends the current sub-path; the next finite value then starts a new one, so no
            // line is drawn across the silence.
            drawing = false;
            continue;
        }

        const juce::Point<float> point { xOfTime ((double) (i + 1) * hopSeconds), yOf (values[i]) };

        if (drawing)
            path.lineTo (point);
        else
            path.startNewSubPath (point);

        drawing = true;
    }

    return path;
}

void drawReportFrame (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
{
    g.setColour (juce::Colour (0xff1d2027));
    g.fillRect (area);
    g.setColour (reportColours::frame);
    // The border lies one pixel outside the area, so it covers none of the pixels that map to a
    // time or a level.
    g.drawRect (area.expanded (1), 1);
    g.setColour (reportColours::text);
    g.setFont (reportFont (17.0f));
    // The title takes the 26 pixels above the area, which the layout has to keep free over every
    // plot that uses this frame.
    g.drawText (title, area.getX(), area.getY() - 26, area.getWidth(), 22, juce::Justification::centredLeft);
}

namespace
{
    using namespace reportColours;
    const auto number = reportNumber;
    const auto drawFrame = drawReportFrame;

    juce::String clock (double seconds)
    {
        // Rounding comes before the split into minutes and seconds, so the seconds never read 60:
        // 119.6 s becomes 120 and then "2:00". There is no hours field; an hour reads "60:00".
        const auto whole = (int) std::lround (seconds);
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    juce::Path curve (const std::vector<float>& values, double hopSeconds, double duration,
                      const std::function<float (float)>& yOf)
    {
        return brokenCurve (values, hopSeconds, [duration] (double t) { return layout::xOf (t, duration); }, yOf);
    }

    /** Peak envelope as a filled band around the centre line, one column per pixel. */
    void drawEnvelope (juce::Graphics& g, const LevelTimeline& t, double duration, juce::Colour colour, bool filled)
    {
        const auto area = layout::waveform.toFloat();
        // Two pixels stay free at the top and bottom. With the 210-pixel plot the centre is y =
        // 205 and full scale reaches 103 pixels to either side.
        const auto centre = area.getCentreY(), half = area.getHeight() * 0.5f - 2.0f;
        juce::Path top, bottom;
        std::vector<juce::Point<float>> upper;

        for (int x = 0; x < (int) area.getWidth(); ++x)
        {
            const auto from = (size_t) ((double) x / area.getWidth() * duration / t.hopSeconds);
            // A column covers the hops that fall into its slice of time, and at least one. In a 10
            // s file with 0.1 s hops there are 100 hops for 1130 columns, so neighbouring columns
            // repeat a hop; without the minimum most columns would be empty and drop to the centre
            // line.
            const auto to = juce::jmax (from + 1, (size_t) ((double) (x + 1) / area.getWidth() * duration / t.hopSeconds));
            float peak = 0.0f;

            // Columns beyond the end of the timeline find no hop and keep a peak of 0, which draws
            // them on the centre line.
            for (auto i = from; i < to && i < t.peak.size(); ++i)
                peak = juce::jmax (peak, t.peak[i]);

            // Peaks above full scale are held at 1 so that the band stays inside the plot. A peak
            // of 0.5 lands 51.5 pixels above the centre, at y = 153.5.
            upper.emplace_back (area.getX() + (float) x + 0.5f, centre - juce::jmin (1.0f, peak) * half);
        }

        juce::Path band;
        for (size_t i = 0; i < upper.size(); ++i)
            i == 0 ? band.startNewSubPath (upper[i]) : band.lineTo (upper[i]);
        // The way back runs from right to left along the mirror image of the upper edge, so the
        // outline closes without crossing itself: y = 153.5 returns as 2 x 205 - 153.5 = 256.5.
        // Testing before the decrement lets the unsigned index reach 0 without wrapping.
        for (auto i = upper.size(); i-- > 0;)
            band.lineTo (upper[i].x, 2.0f * centre - upper[i].y);
        band.closeSubPath();

        g.setColour (colour);
        if (filled)
            g.fillPath (band);
        else
            g.strokePath (band, juce::PathStrokeType (1.3f));
    }

    void drawWaveforms (juce::Graphics& g, const RenderReport& r, double duration, double ceilingDb)
    {
        drawFrame (g, layout::waveform, "Waveform envelope: input (grey) and master (orange); marks where the master comes within 0.5 dB of "
                                        + number (ceilingDb, 1) + (r.ceilingDbtp ? " dBTP" : " dBFS"));
        const auto area = layout::waveform.toFloat();
        // The filled master goes down first and the input is only outlined on top of it; the other
        // order would hide the input wherever the master is louder.
        drawEnvelope (g, r.outputTimeline, duration, layout::output.withAlpha (0.85f), true);
        drawEnvelope (g, r.inputTimeline, duration, layout::input, false);

        // The ceiling as a level line on both sides.
        const auto level = (float) juce::Decibels::decibelsToGain (ceilingDb);
        g.setColour (layout::target.withAlpha (0.7f));
        // Uses the same scale as drawEnvelope, so the line and the envelope can be compared
        // directly; the two must change together. A ceiling of -1 dB is a gain of 0.891, about 92
        // pixels from the centre.
        for (auto sign : { -1.0f, 1.0f })
            g.drawHorizontalLine ((int) (area.getCentreY() - sign * level * (area.getHeight() * 0.5f - 2.0f)), area.getX(), area.getRight());

        const auto& t = r.outputTimeline;
        // Each hop is tested twice, and the marks are independent: triangles at the top for the
        // true peak, dots at the bottom for the sample peak. With a ceiling of -1 dB both start at
        // -1.5 dB. Hops measured as -inf never pass. The loop is bounded by truePeakDb, so
        // samplePeakDb must hold at least as many values.
        for (size_t i = 0; i < t.truePeakDb.size(); ++i)
        {
            // A peak belongs to its whole hop, so its mark sits at the middle of the hop, while
            // the loudness curves place a value at the end.
            const auto x = layout::xOf (((double) i + 0.5) * t.hopSeconds, duration);

            if (t.truePeakDb[i] >= ceilingDb - 0.5)
            {
                g.setColour (layout::truePeakMark);
                juce::Path mark;
                mark.addTriangle (x - 5.0f, area.getY() + 2.0f, x + 5.0f, area.getY() + 2.0f, x, area.getY() + 11.0f);
                g.fillPath (mark);
            }

            if (t.samplePeakDb[i] >= ceilingDb - 0.5)
            {
                g.setColour (layout::samplePeakMark);
                g.fillEllipse (x - 3.0f, area.getBottom() - 9.0f, 6.0f, 6.0f);
            }
        }
    }

    void drawLoudness (juce::Graphics& g, const RenderReport& r, double duration)
    {
        drawFrame (g, layout::loudness, "Short-term loudness (3 s), LUFS: input (grey), master (orange)"
                                        + juce::String (r.targetLufs ? ", target (blue)" : ""));
        const auto area = layout::loudness.toFloat();
        g.setFont (reportFont (14.0f));

        for (float lufs = layout::loudnessTop; lufs >= layout::loudnessBottom; lufs -= 6.0f)
        {
            const auto y = layout::yOfLoudness (lufs);
            g.setColour (grid);
            g.drawHorizontalLine ((int) y, area.getX(), area.getRight());
            g.setColour (dim);
            g.drawText (juce::String ((int) lufs), 20, (int) y - 9, 52, 18, juce::Justification::centredRight);
        }

        // yOfLoudness clamps, so passages below -48 LUFS run along the bottom edge, whereas -inf
        // breaks the curve before this is called.
        const auto yOf = [] (float v) { return layout::yOfLoudness (v); };
        g.setColour (layout::input);
        g.strokePath (curve (r.inputTimeline.shortTermLufs, r.inputTimeline.hopSeconds, duration, yOf), juce::PathStrokeType (2.0f));

        if (r.targetLufs)
        {
            const auto y = layout::yOfLoudness (*r.targetLufs);
            const float dashes[] = { 10.0f, 6.0f };
            g.setColour (layout::target);
            g.drawDashedLine ({ area.getX(), y, area.getRight(), y }, dashes, 2, 2.0f);
        }

        g.setColour (layout::output);
        g.strokePath (curve (r.outputTimeline.shortTermLufs, r.outputTimeline.hopSeconds, duration, yOf), juce::PathStrokeType (2.5f));
    }

    void drawReduction (juce::Graphics& g, const RenderReport& r, double duration)
    {
        // The scale follows the deepest reduction in 3 dB steps: 4.2 dB gives a range of 6 dB with
        // grid lines at 0, 2, 4 and 6. Without reduction the range is 3 dB.
        const auto range = layout::reductionRange (r.maxGainReductionDb);
        drawFrame (g, layout::reduction, r.limiterOn ? "Limiter gain reduction, dB" : "Limiter gain reduction: limiter off");
        const auto area = layout::reduction.toFloat();
        const auto yOf = [&] (float db) { return layout::yOfReduction (db, r.maxGainReductionDb); };
        g.setFont (reportFont (14.0f));

        // The small margin keeps the last grid line when adding thirds of the range lands slightly
        // above it.
        for (float db = 0.0f; db <= range + 0.01f; db += range / 3.0f)
        {
            g.setColour (grid);
            g.drawHorizontalLine ((int) yOf (db), area.getX(), area.getRight());
            g.setColour (dim);
            g.drawText (db > 0.0f ? "-" + juce::String (db, 0) : juce::String ("0"), 20, (int) yOf (db) - 9, 52, 18, juce::Justification::centredRight);
        }

        if (! r.gainReductionDb.empty())
        {
            const double hop = r.outputTimeline.hopSeconds;
            juce::Path shape;
            // The shape starts in the top left corner and returns to the top right, so the fill
            // hangs down from the 0 dB edge and deeper reduction reaches lower.
            shape.startNewSubPath (area.getX(), area.getY());

            for (size_t i = 0; i < r.gainReductionDb.size(); ++i)
                shape.lineTo (layout::xOf (((double) i + 0.5) * hop, duration), yOf (r.gainReductionDb[i]));

            shape.lineTo (area.getRight(), area.getY());
            shape.closeSubPath();
            g.setColour (layout::reductionColour.withAlpha (0.8f));
            g.fillPath (shape);
        }

        // Time along the bottom, about ten labels.
        const auto step = juce::jmax (1.0, std::ceil (duration / 10.0));
        g.setColour (dim);
        // Steps are whole seconds and at least one: 245 s gives a step of 25 s and ten labels,
        // 0:00 to 3:45. The tiny margin keeps the label at the very end when the duration is a
        // rounding error short of it.
        for (double t = 0.0; t <= duration + 1.0e-9; t += step)
            g.drawText (clock (t), (int) layout::xOf (t, duration) - 30, (int) area.getBottom() + 6, 60, 18, juce::Justification::centred);
    }

    /** The long-term third-octave spectrum of input and master: what the
        tone controls did, without an analyser. */
    void drawSpectrum (juce::Graphics& g, const RenderReport& r)
    {
        drawFrame (g, layout::spectrum, "Spectrum, 1/3 octave, dB: input, master");
        const auto area = layout::spectrum.toFloat();
        const auto& centres = thirdOctaveCentresHz();

        // Stays at -inf when neither spectrum has a finite band, and spectrumTopDb then falls back
        // to 0 dB.
        float loudest = -std::numeric_limits<float>::infinity();
        for (const auto* bands : { &r.inputSpectrumDb, &r.outputSpectrumDb })
            for (auto db : *bands)
                if (std::isfinite (db))
                    loudest = juce::jmax (loudest, db);

        // Both curves share this top, so their levels can be compared. A loudest band of -14.3 dB
        // gives a top of -12 dB and a bottom of -72 dB. The top is a multiple of 6, so the integer
        // grid labels below lose nothing.
        const auto top = layout::spectrumTopDb (loudest);
        g.setFont (reportFont (12.0f));

        for (float db = top; db >= top - layout::spectrumRangeDb; db -= 12.0f)
        {
            const auto y = layout::yOfBand (db, top);
            g.setColour (grid);
            g.drawHorizontalLine ((int) y, area.getX(), area.getRight());
            g.setColour (dim);
            g.drawText (juce::String ((int) db), (int) area.getRight() - 34, (int) y, 32, 14, juce::Justification::centredRight);
        }

        for (auto hz : { 100.0, 1000.0, 10000.0 })
        {
            const auto x = layout::xOfFrequency (hz);
            g.setColour (grid);
            g.drawVerticalLine ((int) x, area.getY(), area.getBottom());
            g.setColour (dim);
            g.drawText (hz < 1000.0 ? "100" : hz < 10000.0 ? "1k" : "10k", (int) x - 20, (int) area.getBottom() + 4, 40, 14, juce::Justification::centred);
        }

        // Pairs bands with centre frequencies by index and stops at the shorter list, so an empty
        // spectrum draws nothing. A band that is not finite is drawn at the bottom edge by
        // yOfBand; the curve is not broken there.
        const auto draw = [&] (const std::vector<float>& bands, juce::Colour colour, float width)
        {
            juce::Path path;
            for (size_t i = 0; i < bands.size() && i < centres.size(); ++i)
            {
                const juce::Point<float> p { layout::xOfFrequency (centres[i]), layout::yOfBand (bands[i], top) };
                i == 0 ? path.startNewSubPath (p) : path.lineTo (p);
            }

            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (width));
        };

        draw (r.inputSpectrumDb, layout::input, 2.0f);
        draw (r.outputSpectrumDb, layout::output, 2.5f);
    }

    void drawFigures (juce::Graphics& g, const RenderReport& r)
    {
        int y = layout::waveform.getY() - 26;
        const int x = 1250, w = 330;

        // Each call writes one line at y and moves y down by the text size plus 6 plus the gap, so
        // the order of the calls is the layout. With the limiter on, the delivery lines start at y
        // = 458; three of them, 21 pixels each, end at 521, above the spectrum's title at 584.
        const auto line = [&] (const juce::String& s, float size, juce::Colour colour, int gap)
        {
            g.setFont (reportFont (size));
            g.setColour (colour);
            g.drawFittedText (s, x, y, w, (int) size + 6, juce::Justification::centredLeft, 1, 0.8f);
            y += (int) size + 6 + gap;
        };

        const auto levels = [&] (const char* name, const LevelFigures& f)
        {
            line (name, 20.0f, text, 2);
            line (number (f.loudnessLufs, 1) + " LUFS integrated", 17.0f, text, 0);
            line (number (f.truePeakDb, 1) + " dBTP true peak", 17.0f, text, 0);
            line (number (f.samplePeakDb, 1) + " dBFS sample peak", 17.0f, text, 0);
            line (number (f.loudnessRangeLu, 1) + " LU loudness range", 17.0f, text, 14);
        };

        levels ("Input", r.inputLevels);
        levels ("Master", r.outputLevels);

        line ("Limiter", 20.0f, text, 2);
        if (r.limiterOn)
        {
            line ("threshold " + number (r.thresholdDb, 2) + " dB", 17.0f, text, 0);
            line ("max gain reduction " + number (r.maxGainReductionDb, 1) + " dB", 17.0f, text, 14);
        }
        else
        {
            line ("off", 17.0f, text, 14);
        }

        line ("Delivery", 20.0f, text, 2);
        // The colour depends on the wording: deliveryLines writes "NOT met" for a missed target or
        // ceiling, and the match is case-sensitive. Rewording it there would lose the red here.
        for (const auto& d : deliveryLines (r))
            line (d, 15.0f, d.contains ("NOT") ? layout::reductionColour : text, 0);
    }
}

juce::Image drawReportPicture (const RenderReport& r)
{
    // The software image type keeps the pixels in ordinary memory instead of a native platform
    // image, so drawing does not depend on a window system.
    juce::Image image (juce::Image::RGB, layout::width, layout::height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (layout::background);

    // An unset sample rate gives a duration of 0; xOf has its own lower limit on the duration, so
    // the time mapping still does not divide by zero.
    const auto duration = r.sampleRate > 0.0 ? (double) r.frames / r.sampleRate : 0.0;
    // Without a ceiling the line and the peak marks refer to 0 dB, full scale.
    const auto ceiling = r.ceilingDbtp.value_or (0.0);

    g.setColour (text);
    g.setFont (reportFont (24.0f));
    g.drawFittedText (r.output.getFileName() + "  from  " + r.input.getFileName(), 20, 14, 1560, 30, juce::Justification::centredLeft, 1);
    g.setColour (dim);
    g.setFont (reportFont (16.0f));
    g.drawText (number (duration, 2) + " s, " + juce::String (juce::roundToInt (r.sampleRate)) + " Hz, "
                    + (r.channels == 1 ? "mono" : "stereo") + ", " + (r.bits == 32 ? juce::String ("32-bit float") : juce::String (r.bits) + "-bit")
                    + "   Velmor Astrane Zarel Master, velvet-render",
                20, 44, 1560, 22, juce::Justification::centredLeft);

    drawWaveforms (g, r, duration, ceiling);
    drawLoudness (g, r, duration);
    drawReduction (g, r, duration);
    drawFigures (g, r);

    // With both spectra empty the whole plot is left out, frame included.
    if (! r.inputSpectrumDb.empty() || ! r.outputSpectrumDb.empty())
        drawSpectrum (g, r);

    return image;
}

void writeReportPicture (const RenderReport& r, const juce::File& file)
{
    writePng (drawReportPicture (r), file);
}

void writePng (const juce::Image& image, const juce::File& file)
{
    // The PNG is completed in memory before the disk is touched, so a failed encoding leaves an
    // earlier picture at this path as it was.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;

    if (! format.writeImageToStream (image, png))
        throw RenderError (file.getFullPathName().toStdString() + ": cannot encode the report picture");

    // Tested separately so that the message names the missing folder instead of a general write
    // failure.
    if (! file.getParentDirectory().isDirectory())
        throw RenderError (file.getFullPathName().toStdString() + ": the folder does not exist");

    // replaceWithData writes a temporary sibling and renames it.
    if (! file.replaceWithData (png.getData(), png.getDataSize()))
        throw RenderError (file.getFullPathName().toStdString() + ": cannot write the report picture");
}
} // namespace velvet::render
