#include "editor/ZarelEditor.h"

#include <BinaryData.h>
#include <cmath>

namespace
{
    const juce::Identifier percentLabelProperty { "zarel-percent" };

    juce::Colour withAlphaClamped (juce::Colour c, float alpha)
    {
        return c.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
    }

    /** A radial gradient from inner at a box's centre to outer at its bottom-centre point. */
    juce::ColourGradient shadowGradient (juce::Rectangle<float> box, juce::Colour inner, juce::Colour outer)
    {
        return juce::ColourGradient (inner, box.getCentre(), outer, { box.getCentreX(), box.getBottom() }, true);
    }
}

ZarelEditor::MetalLook::MetalLook() = default;
ZarelEditor::MetalLook::~MetalLook() = default;

//==============================================================================
juce::Typeface::Ptr ZarelEditor::MetalLook::panelTypeface()
{
    // Loaded once per process; Typeface is reference-counted and outlives every editor.
    static const juce::Typeface::Ptr typeface = []
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource ("LiberationSansBold_ttf", size);
        return data != nullptr && size > 0 ? juce::Typeface::createSystemTypefaceFor (data, (size_t) size)
                                           : juce::Typeface::Ptr();
    }();

    return typeface;
}

juce::Font ZarelEditor::MetalLook::panelFont (float height)
{
    if (auto typeface = panelTypeface())
        return juce::Font (typeface).withHeight (height);

    return juce::Font ("Arial", height, juce::Font::bold);
}

juce::Typeface::Ptr ZarelEditor::MetalLook::getTypefaceForFont (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();

    if (name == "Arial" || name == juce::Font::getDefaultSansSerifFontName())
        if (auto typeface = panelTypeface())
            return typeface;

    return LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
void ZarelEditor::MetalLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float startAngle, float endAngle,
                                               juce::Slider& slider)
{
    auto* dial = dynamic_cast<Dial*> (&slider);

    if (dial == nullptr)
    {
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
        return;
    }

    const auto k = dial->knobRect;
    const auto p = dial->pressGlow;
    const auto e = dial->enableAmount;
    const auto s = dial->proportionSmoothed;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Pressed, the knob shrinks by 3.3 % per side and sinks by 3.8 % of its height.
    const auto d = -0.033f * k.getWidth() * p;
    const auto left = k.getX() - d;
    const auto top = k.getY() + 0.038f * k.getHeight() * p - d;
    const auto kc = std::max (0.0f, k.getWidth() + 2.0f * d);
    const auto kh = std::max (0.0f, k.getHeight() + 2.0f * d);

    const auto m = 0.075f * kc;
    const juce::Rectangle<float> shadow { left - m, top - m + (0.075f - 0.035f * p) * kc, kc + 2.0f * m, kh + 2.0f * m };
    g.setGradientFill (shadowGradient (shadow, withAlphaClamped (juce::Colour (0xff000000), 0.66f - 0.22f * p),
                                       juce::Colour (0x00000000)));
    g.fillEllipse (shadow);

    const juce::Rectangle<float> knob { left - 0.049f * kc, top - 0.049f * kc, kc + 0.098f * kc, kh + 0.098f * kc };

    if (dial->knobImage.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (dial->knobImage, knob, juce::RectanglePlacement::stretchToFit);

        if (e < 1.0f)
        {
            // A grey veil in the knob's own shape over a switched-off section.
            g.setColour (withAlphaClamped (juce::Colour (0xff777777), (1.0f - e) * 0.62f));
            g.drawImage (dial->knobImage, knob, juce::RectanglePlacement::stretchToFit, true);
        }
    }

    const auto angle = startAngle + (endAngle - startAngle) * s;
    const auto cx = left + kc / 2.0f, cy = top + kh / 2.0f;
    const auto pointAt = [cx, cy] (float theta, float radius)
    {
        return juce::Point<float> (cx + std::sin (theta) * radius, cy - std::cos (theta) * radius);
    };

    // Knurl: the ridges turn with the value, shaded from a fixed light direction.
    constexpr int ridges = 28;
    const auto ridgeThickness = std::max (0.012f * kc, 0.48f);

    for (int i = 0; i < ridges; ++i)
    {
        const auto theta = angle + (float) i * juce::MathConstants<float>::twoPi / (float) ridges;
        g.setColour (withAlphaClamped (juce::Colour (0xff24170e), (0.31f * std::cos (theta - 5.64f) + 0.52f) * 0.53f));
        g.drawLine ({ pointAt (theta, 0.439f * kc), pointAt (theta, 0.48f * kc) }, ridgeThickness);
    }

    juce::Path pointer;
    const auto inner = pointAt (angle, 0.18f * kc), outer = pointAt (angle, 0.345f * kc);
    pointer.startNewSubPath (inner);
    pointer.lineTo (outer);

    g.setColour (juce::Colour (0xff160e08));
    g.strokePath (pointer, juce::PathStrokeType (0.062f * kc, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffbfa78e).interpolatedWith (juce::Colour (0xff857e76), 1.0f - e), inner,
                                             juce::Colour (0xffffecd1), outer, false));
    g.strokePath (pointer, juce::PathStrokeType (0.032f * kc, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
void ZarelEditor::MetalLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float minSliderPos, float maxSliderPos,
                                               juce::Slider::SliderStyle style, juce::Slider& slider)
{
    auto* fader = dynamic_cast<Fader*> (&slider);

    if (fader == nullptr)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto w = (float) width;
    const auto fx = (float) x, fy = (float) y, fh = (float) height;
    const auto ty = (float) fader->getPositionOfValue (fader->displayValue);
    const auto mx = fx + 0.46f * w;
    const auto slotLeft = mx - 0.1f * w;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff100b08), { slotLeft, 0.0f },
                                             juce::Colour (0xff39271a), { slotLeft + 0.2f * w, 0.0f }, false));
    g.fillRoundedRectangle (slotLeft - 0.5f, fy + 2.5f, std::max (0.0f, 0.2f * w + 1.0f), std::max (0.0f, fh - 5.0f), 3.0f);

    const auto glowBottom = fy + fh - 3.0f;
    g.setGradientFill (juce::ColourGradient (withAlphaClamped (juce::Colour (0xffffce72), limiterOnAmount), { mx, ty },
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
    g.setGradientFill (shadowGradient (shadow, juce::Colour (0x98000000), juce::Colour (0x00000000)));
    g.fillRoundedRectangle (shadow, 2.0f);

    if (faderCap.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (1.0f);
        g.drawImage (faderCap, cap, juce::RectanglePlacement::stretchToFit);

        if (limiterOnAmount < 1.0f)
        {
            g.setColour (withAlphaClamped (juce::Colour (0xff302c29), (1.0f - limiterOnAmount) * 0.54f));
            g.drawImage (faderCap, cap, juce::RectanglePlacement::stretchToFit, true);
        }
    }
}

//==============================================================================
void ZarelEditor::MetalLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (! label.getProperties().contains (percentLabelProperty) || label.isBeingEdited())
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    const auto area = label.getLocalBounds().reduced (1, 0);
    const auto text = label.getText();
    g.setFont (label.getFont());

    g.setColour (juce::Colour (0xff180f09).withAlpha (0.85f));
    g.drawText (text, area.translated (0, 1), juce::Justification::centred, true);

    g.setColour (juce::Colour (0xffbc9565).withAlpha (0.3f));
    g.drawText (text, area.translated (0, -1), juce::Justification::centred, true);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffe7bb), { 0.0f, 2.0f },
                                             juce::Colour (0xffc49e6d), { 0.0f, (float) label.getHeight() - 2.0f }, false));
    g.drawText (text, area, juce::Justification::centred, true);
}

juce::Label* ZarelEditor::MetalLook::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);

    // JUCE asks only the default look-and-feel for typefaces, so the value
    // boxes get the embedded face directly.
    label->setFont (panelFont (label->getFont().getHeight()));

    if (auto* dial = dynamic_cast<Dial*> (&slider))
        dial->valueLabel = label;

    return label;
}
