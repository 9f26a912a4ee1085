#include "editor/Fader.h"

namespace velvet
{
namespace
{
    juce::Colour withAlphaClamped (juce::Colour c, float alpha)
    {
        return c.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
    }
}

void drawFader (juce::Graphics& g, juce::Rectangle<float> area, float ty, float limiterOn, const juce::Image& capImage)
{
    const auto w = area.getWidth();
    const auto fy = area.getY(), fh = area.getHeight();
    const auto mx = area.getX() + 0.46f * w;
    const auto slotLeft = mx - 0.1f * w;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff100b08), { slotLeft, 0.0f },
                                             juce::Colour (0xff39271a), { slotLeft + 0.2f * w, 0.0f }, false));
    g.fillRoundedRectangle (slotLeft - 0.5f, fy + 2.5f, std::max (0.0f, 0.2f * w + 1.0f), std::max (0.0f, fh - 5.0f), 3.0f);

    const auto glowBottom = fy + fh - 3.0f;
    g.setGradientFill (juce::ColourGradient (withAlphaClamped (juce::Colour (0xffffce72), limiterOn), { mx, ty },
                                             juce::Colour (0x00ff8c23), { mx, glowBottom }, false));
    g.fillRect (juce::Rectangle<float> (mx - 0.8f, ty, 1.6f, std::max (0.0f, glowBottom - ty)));

    g.setColour (juce::Colour (0xff89684b));
    for (int i = 0; i < 10; ++i)
    {
        const auto tickY = (float) juce::roundToInt (fy + 3.0f + (float) i * (fh - 6.0f) / 9.0f);
        g.drawLine (mx + 0.19f * w, tickY, mx + 0.31f * w, tickY, 1.0f);
    }

    const auto cw = 0.5f * w, ch = 0.39f * w;
    const juce::Rectangle<float> cap { mx - cw / 2.0f, ty - ch / 2.0f, cw, ch };
    const auto e = 0.04f * w;
    const juce::Rectangle<float> shadow { cap.getX() - e, cap.getY() + 0.06f * w - e, cw + 2.0f * e, ch + 2.0f * e };
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x98000000), shadow.getCentre(),
                                             juce::Colour (0x00000000), { shadow.getCentreX(), shadow.getBottom() }, true));
    g.fillRoundedRectangle (shadow, 2.0f);

    if (capImage.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (1.0f);
        g.drawImage (capImage, cap, juce::RectanglePlacement::stretchToFit);

        if (limiterOn < 1.0f)
        {
            g.setColour (withAlphaClamped (juce::Colour (0xff302c29), (1.0f - limiterOn) * 0.54f));
            g.drawImage (capImage, cap, juce::RectanglePlacement::stretchToFit, true);
        }
    }
}
} // namespace velvet
