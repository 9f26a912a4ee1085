#include "editor/MetalLook.h"
#include "editor/Dial.h"
#include "editor/Fader.h"
#include "editor/PanelFont.h"

namespace velvet
{
const juce::Identifier MetalLook::engravedLabelProperty { "zarel-percent" };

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
        drawDial (g, dial->knobImage, dial->knobRect, *dial->motion, startAngle, endAngle);
    else
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
}

void MetalLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                  float sliderPos, float minSliderPos, float maxSliderPos,
                                  juce::Slider::SliderStyle style, juce::Slider& slider)
{
    auto* fader = dynamic_cast<Fader*> (&slider);

    if (fader == nullptr || fader->shownValue == nullptr || fader->limiterOn == nullptr)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto capY = (float) fader->getPositionOfValue (*fader->shownValue);
    drawFader (g, juce::Rectangle<int> (x, y, width, height).toFloat(), capY, *fader->limiterOn, faderCap);
}

void MetalLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (! label.getProperties().contains (engravedLabelProperty) || label.isBeingEdited())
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

juce::Label* MetalLook::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);

    // JUCE asks only the default look-and-feel for typefaces, so the value
    // boxes get the embedded face directly.
    label->setFont (panelFont (label->getFont().getHeight()));

    if (auto* dial = dynamic_cast<Dial*> (&slider))
        dial->valueLabel = label;

    return label;
}
} // namespace velvet
