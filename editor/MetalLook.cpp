#include "editor/MetalLook.h"
#include "editor/Dial.h"
#include "editor/Fader.h"
#include "editor/PanelFont.h"
#include "editor/ReadoutLabel.h"

namespace velvet
{
const juce::Identifier MetalLook::engravedLabelProperty { "zarel-percent" };
const juce::Identifier MetalLook::inkLabelProperty { "zarel-ink" };

MetalLook::MetalLook() = default;
MetalLook::~MetalLook() = default;

juce::Typeface::Ptr MetalLook::getTypefaceForFont (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();

    if (name == "Arial" || name == juce::Font::getDefaultSansSerifFontName())
        if (auto typeface = panelTypeface())
            return typeface;

    return LookAndFeel_V4::getTypefaceForFont (font);
}

void MetalLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                  float sliderPos, float startAngle, float endAngle, juce::Slider& slider)
{
    if (auto* dial = dynamic_cast<Dial*> (&slider); dial != nullptr && dial->motion != nullptr)
    {
        drawDial (g, dial->knobPicture, dial->knobRect, *dial->motion, startAngle, endAngle);

        if (dial->isFocusRingShown())
        {
            // Just outside the knob's rim, inside the dial's bounds at every size.
            juce::Path ring;
            ring.addEllipse (dial->knobRect.expanded (0.055f * dial->knobRect.getWidth()));
            drawFocusRing (g, ring, dial->knobRect.getWidth() / 56.0f);
        }
    }
    else
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
}

void MetalLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                  float sliderPos, float minSliderPos, float maxSliderPos,
                                  juce::Slider::SliderStyle style, juce::Slider& slider)
{
    auto* fader = dynamic_cast<Fader*> (&slider);

    if (fader == nullptr || fader->shownValue == nullptr || fader->limiterOn == nullptr || fader->travel.isEmpty())
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto w = (float) fader->getWidth();
    const FaderFace face { w, 0.46f * w, fader->travel, fader->tickProportions,
                           fader->capPicture.isValid() ? fader->capPicture : faderCap };
    const auto proportion = (float) fader->valueToProportionOfLength (*fader->shownValue);
    drawFader (g, face, proportion, *fader->limiterOn);

    if (fader->isFocusRingShown())
        drawFocusRing (g, faderFocusOutline (face, proportion), w / 52.0f);
}

juce::Slider::SliderLayout MetalLook::getSliderLayout (juce::Slider& slider)
{
    auto layout = LookAndFeel_V4::getSliderLayout (slider);

    if (auto* fader = dynamic_cast<Fader*> (&slider); fader != nullptr && ! fader->travel.isEmpty())
    {
        // Dragging follows the drawn travel, which follows the printed scale.
        layout.sliderBounds = fader->travel.withX (0.0f).withWidth ((float) fader->getWidth()).toNearestInt();
        layout.textBoxBounds = fader->readout;
    }
    else if (auto* dial = dynamic_cast<Dial*> (&slider); dial != nullptr && ! dial->readout.isEmpty())
    {
        layout.textBoxBounds = dial->readout;
    }

    return layout;
}

//==============================================================================
namespace
{
    /** How far the shadow and highlight passes of engraved text stand off. */
    float engraveOffset (const juce::Label& label)
    {
        return std::max (1.0f, (float) label.getHeight() / 20.0f);
    }

    /** The section switch a value box belongs to (1 for every other box). */
    float enableAmountOf (const juce::Label& label)
    {
        if (auto* dial = dynamic_cast<const Dial*> (label.getParentComponent()); dial != nullptr && dial->motion != nullptr)
            return juce::jlimit (0.0f, 1.0f, dial->motion->enableAmount);

        return 1.0f;
    }
}

void MetalLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto& properties = label.getProperties();
    const auto light = properties.contains (engravedLabelProperty);

    if (! (light || properties.contains (inkLabelProperty)) || label.isBeingEdited())
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    const auto area = label.getLocalBounds().toFloat().reduced (1.0f, 0.0f);
    const auto text = label.getText();
    // Whole pixels, so that the passes of engraved text stay crisp.
    const auto d = std::round (engraveOffset (label));
    const auto font = label.getFont();

    if (! light)
    {
        // Dark ink cut into the pale plate: the lower lip of the cut catches the light.
        g.setColour (juce::Colour (0xfffaf6ea).withAlpha (0.55f));
        drawCrispText (g, text, area.translated (0.0f, d), font);
        g.setColour (juce::Colour (0xff33271b));
        drawCrispText (g, text, area, font);
        return;
    }

    // A switched-off section's readout fades back with the rest of its column.
    const auto e = enableAmountOf (label);
    const auto fade = [e] (juce::uint32 argb) { return juce::Colour (argb).interpolatedWith (juce::Colour (0xff8c8780), 1.0f - e)
                                                                          .withMultipliedAlpha (0.45f + 0.55f * e); };

    g.setColour (juce::Colour (0xff180f09).withAlpha (0.85f));
    drawCrispText (g, text, area.translated (0.0f, d), font);

    g.setColour (juce::Colour (0xffbc9565).withAlpha (0.3f * e));
    drawCrispText (g, text, area.translated (0.0f, -d), font);

    g.setGradientFill (juce::ColourGradient (fade (0xffffe7bb), { 0.0f, 2.0f },
                                             fade (0xffc49e6d), { 0.0f, (float) label.getHeight() - 2.0f }, false));
    drawCrispText (g, text, area, font);
}

juce::Label* MetalLook::createSliderTextBox (juce::Slider& slider)
{
    const auto light = slider.findColour (juce::Slider::textBoxTextColourId).getPerceivedBrightness() > 0.5f;
    auto* label = new ReadoutLabel (light);

    for (int id : { (int) juce::Label::textColourId, (int) juce::TextEditor::textColourId })
        label->setColour (id, slider.findColour (juce::Slider::textBoxTextColourId));

    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    label->getProperties().set (light ? engravedLabelProperty : inkLabelProperty, true);

    // JUCE asks only the default look-and-feel for typefaces, so the value
    // boxes get the embedded face directly.
    label->setFont (panelFont (label->getFont().getHeight()));

    if (auto* dial = dynamic_cast<Dial*> (&slider))
        dial->valueLabel = label;
    else if (auto* fader = dynamic_cast<Fader*> (&slider))
        fader->valueLabel = label;

    return label;
}

//==============================================================================
void MetalLook::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), 0.2f * (float) height);
}

void MetalLook::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.hasKeyboardFocus (true))
        return;

    g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
    g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat().reduced (0.5f), 0.2f * (float) height, 1.0f);
}

void MetalLook::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Six dimples drilled into the rack ear's flat in a triangle toward the
    // corner, as on a machined thumb grip, clear of the plate's rolled edge
    // (gripClearance), lit like everything on the panel from the upper left:
    // each hole's upper-left wall in shade, its lower-right lip catching the
    // light. Under the pointer the holes darken a little.
    const auto depth = (isMouseOver || isMouseDragging) ? 1.0f : 0.8f;
    const juce::Point<float> corner ((float) w, (float) h);

    for (int across = 0; across < 3; ++across)
        for (int up = 0; across + up < 3; ++up)
        {
            const auto centre = corner - juce::Point<float> (gripClearance + gripRadius + (float) across * gripPitch,
                                                             gripClearance + gripRadius + (float) up * gripPitch);
            const auto hole = juce::Rectangle<float> (2.0f * gripRadius, 2.0f * gripRadius).withCentre (centre);

            g.setColour (juce::Colour (0xfffbf7ee).withAlpha (0.75f * depth));
            g.fillEllipse (hole.translated (0.7f, 0.7f));
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c150f).withAlpha (0.85f * depth), hole.getTopLeft(),
                                                     juce::Colour (0xff5a4a3a).withAlpha (0.7f * depth), hole.getBottomRight(), false));
            g.fillEllipse (hole);
        }
}
} // namespace velvet
