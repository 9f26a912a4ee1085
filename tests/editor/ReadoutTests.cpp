// The value readouts and the fader scales against the print on the plate:
// the picture generator writes where it prints every legend
// (editor/PrintedLegends.h), and the panel must fit around it at every size.
#include "PanelProbe.h"
#include "editor/PanelFont.h"
#include "editor/PrintedLegends.h"

#include <gtest/gtest.h>

using namespace velvet;
using namespace velvet::testing;

namespace
{
struct Size { int width, height; };
constexpr Size buyerSizes[] { { 820, 273 }, { 1200, 400 }, { 1500, 500 }, { 1920, 640 } };

juce::Rectangle<float> printedInWindow (const printed::Legend& legend, Size s)
{
    const auto sx = (float) s.width / layout::designWidth, sy = (float) s.height / layout::designHeight;
    return { legend.x * sx, legend.y * sy, legend.w * sx, legend.h * sy };
}

/** A slider's readout label and the values whose texts are its widest. */
struct Readout
{
    juce::Slider& slider;
    juce::Label* label;
    std::vector<double> values;
};

std::vector<Readout> readoutsOf (PanelProbe& p)
{
    std::vector<Readout> readouts;
    for (size_t i = 0; i < p.dials.size(); ++i)
        readouts.push_back ({ p.dials[i], p.dials[i].valueLabel.getComponent(),
                              i < (size_t) layout::firstSectionDial ? std::vector<double> { -24.0, -12.5, 24.0 }
                                                                    : std::vector<double> { 0.0, 0.88, 1.0 } });
    readouts.push_back ({ p.faders[0], p.faders[0].valueLabel.getComponent(), { -30.0, -22.22, 0.0 } });
    readouts.push_back ({ p.faders[1], p.faders[1].valueLabel.getComponent(), { 1.0, 888.0, 1000.0 } });
    return readouts;
}
} // namespace

TEST (PanelReadouts, StayClearOfThePrintAndFitTheirTextAtEverySize)
{
    PanelFixture f;
    auto& p = *f.panel;

    for (auto s : buyerSizes)
    {
        p.setSize (s.width, s.height);
        const auto at = juce::String (s.width) + "x" + juce::String (s.height);

        for (auto& r : readoutsOf (p))
        {
            ASSERT_NE (r.label, nullptr);
            const auto box = (r.label->getBounds() + r.slider.getPosition()).toFloat();
            const auto name = r.slider.getTitle() + " at " + at;
            EXPECT_FALSE (box.isEmpty()) << name;
            EXPECT_TRUE (r.slider.getBounds().contains (box.toNearestInt())) << name;

            for (const auto& legend : printed::legends)
                EXPECT_FALSE (box.intersects (printedInWindow (legend, s)))
                    << name << " readout " << box.toString() << " covers the printed \"" << legend.text << "\"";

            // The print is centred on its capitals, which fit the box.
            const auto font = r.label->getFont();
            EXPECT_LE (std::round (font.getHeight() * capHeightShare (font)), box.getHeight()) << name;

            for (auto v : r.values)
            {
                r.slider.setValue (v, juce::sendNotificationSync);
                const auto text = r.label->getText();
                // The engraved drawing keeps one pixel free on either side; at
                // the smallest sizes the widest texts are set a little narrower
                // (by no more than a sixth) to keep legible capitals.
                EXPECT_LE (0.84f * font.getStringWidthFloat (text), box.getWidth() - 2.0f) << name << " \"" << text << "\"";
            }
        }
    }
}

TEST (FaderScale, CapCentreAndTicksMeetEveryPrintedLegend)
{
    struct Scale { size_t fader; const std::array<printed::ScaleMark, 4>& marks; };

    for (auto s : { Size { 1200, 400 }, Size { 1920, 640 } })
    {
        PanelFixture f;
        auto& p = *f.panel;
        p.setSize (s.width, s.height);
        f.set (ids::limiterEnabled, 1.0f);
        p.settle();
        const auto sy = (float) s.height / layout::designHeight;

        for (auto scale : { Scale { 0, printed::thresholdMarks }, Scale { 1, printed::releaseMarks } })
        {
            auto& fader = p.faders[scale.fader];
            const auto w = (float) fader.getWidth();
            const auto capX = fader.getX() + juce::roundToInt (0.46f * w + 0.1f * w);   // on the cap, beside the glow line
            const auto tickX = fader.getX() + juce::roundToInt (0.46f * w + 0.25f * w);

            for (const auto& mark : scale.marks)
            {
                const auto tickY = mark.y * sy;
                const auto name = fader.getTitle() + " " + juce::String (mark.value) + " at " + juce::String (s.width);

                // The cap's bright centre line: the brightest row across the cap
                // (searched within the cap, whose height is a third of the
                // fader's width: at the top of the travel the pale plate above
                // it is as bright as the line).
                p.anim.limiter.faderValues[scale.fader] = mark.value;
                const auto withCap = p.snapshot();
                auto brightest = 0;
                auto best = -1.0f;
                for (int y = juce::roundToInt (tickY - 0.12f * w); y <= juce::roundToInt (tickY + 0.12f * w); ++y)
                    if (const auto b = withCap.getPixelAt (capX, y).getPerceivedBrightness(); b > best)
                        best = b, brightest = y;
                EXPECT_NEAR ((float) brightest + 0.5f, tickY, 1.0f) << name << ": cap centre";

                // The drawn tick, with the cap parked at the other end.
                p.anim.limiter.faderValues[scale.fader] = scale.marks[mark.y < 400.0f ? 3 : 0].value;
                const auto bare = p.snapshot();
                auto darkest = 0;
                auto nearest = 1.0e9f;
                for (int y = juce::roundToInt (tickY) - 3; y <= juce::roundToInt (tickY) + 3; ++y)
                {
                    const auto c = bare.getPixelAt (tickX, y);
                    const auto distance = std::abs (c.getPerceivedBrightness() - juce::Colour (0xff89684b).getPerceivedBrightness())
                                        + std::abs (c.getFloatRed() - 0x89 / 255.0f) + std::abs (c.getFloatBlue() - 0x4b / 255.0f);
                    if (distance < nearest)
                        nearest = distance, darkest = y;
                }
                EXPECT_NEAR ((float) darkest + 0.5f, tickY, 1.0f) << name << ": drawn tick";
            }
        }
    }
}

namespace
{
juce::Rectangle<float> inWindow (printed::Box b, Size s)
{
    const auto sx = (float) s.width / layout::designWidth, sy = (float) s.height / layout::designHeight;
    return { b.x * sx, b.y * sy, b.w * sx, b.h * sy };
}

/** How far a circle's edge stays outside a rectangle (negative: they overlap). */
float clearance (juce::Point<float> centre, float radius, juce::Rectangle<float> r)
{
    const auto nearest = juce::Point<float> (juce::jlimit (r.getX(), r.getRight(), centre.x),
                                             juce::jlimit (r.getY(), r.getBottom(), centre.y));
    return centre.getDistanceFrom (nearest) - radius;
}
} // namespace

TEST (SectionKnobs, SitOnTheirSeatsAndTheSeatsClearTheWindowBezelsAtEverySize)
{
    PanelFixture f;
    auto& p = *f.panel;

    for (auto s : buyerSizes)
    {
        p.setSize (s.width, s.height);
        const auto sx = (float) s.width / layout::designWidth, sy = (float) s.height / layout::designHeight;

        for (int i = 0; i < layout::numSections; ++i)
        {
            const auto d = (size_t) (layout::firstSectionDial + i);
            const auto& dial = p.dials[d];
            const auto& seat = printed::knobSeats[d];
            const auto name = dial.getTitle() + " at " + juce::String (s.width);

            // The knob the panel draws is centred on the seat the plate prints.
            const auto knob = dial.knobRect + dial.getPosition().toFloat();
            EXPECT_LE (knob.getCentre().getDistanceFrom ({ seat.x * sx, seat.y * sy }), 1.0f) << name;

            const auto seatRadius = seat.r * knob.getWidth() / (float) layout::dialRows[d].knob.w;
            EXPECT_GT (clearance (knob.getCentre(), seatRadius, inWindow (printed::windowBezels[(size_t) i], s)), 0.0f)
                << name << ": the seat ring runs into the display window's bezel";
        }
    }
}

TEST (PrintedLegends, ClearOfEachOtherTheClipLampAndTheLimiterPlateEdge)
{
    const auto isScale = [] (juce::String text) { return text.containsAnyOf ("0123456789"); };

    for (auto s : buyerSizes)
    {
        const auto at = " at " + juce::String (s.width);
        const auto sx = (float) s.width / layout::designWidth;
        const auto lamp = printed::clipLampRing;
        const auto plate = inWindow (printed::limiterPlate, s);
        // A legend on the limiter plate keeps this far in from its rolled edge.
        const auto margin = 3.0f * sx;

        for (size_t i = 0; i < printed::legends.size(); ++i)
        {
            const auto& legend = printed::legends[i];
            const auto box = printedInWindow (legend, s);
            const auto name = juce::String ("\"") + legend.text + "\"" + at;

            for (size_t j = i + 1; j < printed::legends.size(); ++j)
                EXPECT_FALSE (box.intersects (printedInWindow (printed::legends[j], s)))
                    << name << " runs into \"" << printed::legends[j].text << "\"";

            EXPECT_GT (clearance ({ lamp.x * sx, lamp.y * (float) s.height / layout::designHeight }, lamp.r * sx, box), 0.0f)
                << name << " runs into the clip lamp";

            if (box.intersects (plate))
            {
                EXPECT_TRUE (plate.reduced (margin).contains (box)) << name << " crosses the limiter plate's edge";
            }
        }
    }

    // At the default size the scales and the bottom line read without squinting.
    for (const auto& legend : printed::legends)
    {
        const juce::String text (juce::CharPointer_UTF8 (legend.text));
        if (isScale (text) || text.contains ("OVERSAMPLED"))
        {
            EXPECT_GE (legend.h * 400.0f / layout::designHeight, 6.5f) << text;
        }
    }
}
