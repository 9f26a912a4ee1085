#include "editor/PanelDrawing.h"
#include "editor/PanelFont.h"
#include "editor/PanelLayout.h"
#include "editor/PicturePreparation.h"

namespace velvet::panel
{
namespace
{
    juce::Colour withAlphaClamped (juce::Colour c, float alpha)
    {
        return c.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
    }

    void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> box, float opacity)
    {
        if (! image.isValid())
            return;

        g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));
        g.drawImage (image, box, juce::RectanglePlacement::stretchToFit);
    }
}

void drawBadge (juce::Graphics& g, const BadgeLayout& badge, float glow, float blink,
                const juce::Image& lampUnlit, const juce::Image& lampRed)
{
    const auto box = badge.box;
    const auto w = box.getWidth(), h = box.getHeight();

    g.setColour (juce::Colour (0xff121315));
    g.fillRoundedRectangle (box, 0.43f * h);

    g.setColour (juce::Colour (0xffad895b));
    g.drawRoundedRectangle (box.reduced (0.6f), 0.41f * h, 1.0f);

    const juce::Rectangle<float> inner { box.getX() + 0.06f * w, box.getY() + 1.0f,
                                         std::max (0.0f, 0.88f * w), std::max (0.0f, h - 2.0f) };
    const auto centre = inner.getCentre();
    g.setGradientFill (juce::ColourGradient (withAlphaClamped (juce::Colour (0xffe09840), 0.14f + 0.2f * glow),
                                             centre,
                                             juce::Colour (0x00ff971c),
                                             centre.translated (inner.getWidth() * 0.5f, 0.0f),
                                             true));
    g.fillRoundedRectangle (inner, 0.33f * h);

    const auto text = juce::Colour (0xfff0ddab).interpolatedWith (juce::Colour (0xffffcc69), glow)
                                               .interpolatedWith (juce::Colour (0xffffa18a), 0.32f * blink);
    g.setColour (text);
    g.fillPath (pictures::badgeGlyph (badge.glyph.getX(), badge.glyph.getY(), badge.glyph.getHeight()));

    drawCrispText (g, "Tonvale", badge.text.toFloat(), panelFont (0.62f * h));

    drawStretched (g, lampUnlit, badge.lamp, 0.72f);

    if (blink > 0.0f)
        drawStretched (g, lampRed, badge.lamp, blink);

    g.setOpacity (1.0f);
}

void drawClipLamp (juce::Graphics& g, juce::Rectangle<float> lamp, float brightness,
                   const juce::Image& lampLit, const juce::Image& lampRed)
{
    drawStretched (g, lampLit, lamp, 1.0f);

    if (brightness > 0.001f)
        drawStretched (g, lampRed, lamp, brightness);

    g.setOpacity (1.0f);
}

void drawLimiterVeil (juce::Graphics& g, juce::Rectangle<float> panel, float onAmount)
{
    g.setColour (withAlphaClamped (juce::Colour (0xff272622), (1.0f - onAmount) * 0.39f));
    g.fillRoundedRectangle (panel, 0.059f * panel.getWidth());
}

void drawLimiterLabels (juce::Graphics& g, juce::Rectangle<int> threshold, juce::Rectangle<int> release,
                        float windowHeight, float onAmount)
{
    // Laying out text costs more than clipping it: skip what the repaint misses.
    if (! g.clipRegionIntersects (threshold.getUnion (release)))
        return;

    g.setColour (juce::Colour (0xff34302b).interpolatedWith (juce::Colour (0xff302011), onAmount));
    const auto font = panelFont (0.025f * windowHeight);
    drawCrispText (g, "THRESHOLD", threshold.toFloat(), font);
    drawCrispText (g, "RELEASE", release.toFloat(), font);
}

void drawSectionVeil (juce::Graphics& g, juce::Rectangle<float> column, float enableAmount)
{
    // Darker than the inlay: a switched-off section recedes like an unlit
    // part of the plate.
    g.setColour (withAlphaClamped (juce::Colour (0xff0e0c0a), (1.0f - enableAmount) * 0.5f));
    g.fillRoundedRectangle (column, 5.0f);
}

void drawSectionName (juce::Graphics& g, const juce::String& name, juce::Rectangle<int> area,
                      float windowHeight, float enableAmount)
{
    if (! g.clipRegionIntersects (area))
        return;

    // The same cap height, spacing and cream as the print it replaces, a
    // little above the display's bezel.
    g.setColour (juce::Colour (0xffa7a29a).interpolatedWith (juce::Colour (0xffeddec2), enableAmount));
    drawCrispText (g, name, area.toFloat().translated (0.0f, -0.003f * windowHeight),
                   panelFont (0.0404f * windowHeight).withExtraKerningFactor (0.12f));
}

void drawMeter (juce::Graphics& g, juce::Rectangle<int> meter, float reduction, float onAmount, const MeterLeds& leds)
{
    const auto box = meter.toFloat();

    g.setColour (juce::Colour (0xff382519));
    g.fillRoundedRectangle (box, 7.0f);

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (meter);

    const auto cx = box.getX() + 0.5f * box.getWidth();
    const auto bottom = box.getY() + 0.93f * box.getHeight();
    const auto pitch = 0.86f * box.getHeight() / (float) layout::meterLedCount;
    const auto lit = juce::jlimit (0.0f, 1.0f, 2.1f * reduction) * (float) layout::meterLedCount * onAmount;
    const auto ledW = (float) leds.unlit.getWidth(), ledH = (float) leds.unlit.getHeight();

    for (int i = 0; i < layout::meterLedCount; ++i)
    {
        const auto x = juce::roundToInt (cx - ledW / 2.0f);
        const auto y = juce::roundToInt (bottom - ((float) i + 0.5f) * pitch - ledH / 2.0f);

        g.setOpacity (juce::jlimit (0.0f, 1.0f, 0.45f + 0.55f * onAmount));
        if (leds.unlit.isValid())
            g.drawImageAt (leds.unlit, x, y);

        if (lit - (float) i > 0.0f)
        {
            const auto& led = (i == layout::meterLedCount - 1) ? leds.red : leds.lit;
            g.setOpacity (std::min (1.0f, lit - (float) i));
            if (led.isValid())
                g.drawImageAt (led, x, y);
        }
    }

    g.setOpacity (1.0f);
}
} // namespace velvet::panel
