#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velvet
{
/** The panel's metal look: hands the dials and faders to their drawing
    functions, engraves the section value boxes, and serves the embedded bold
    sans for "Arial" and for the default face. Message thread. */
class MetalLook : public juce::LookAndFeel_V4
{
public:
    MetalLook();
    ~MetalLook() override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    /** The property a section's value box carries to be drawn engraved in cream. */
    static const juce::Identifier engravedLabelProperty;
    /** The property INPUT's, OUTPUT's and the faders' value boxes carry to be
        drawn engraved in dark ink. */
    static const juce::Identifier inkLabelProperty;

    juce::Image faderCap;   // cut from the sprite sheet by the editor

    /** The resize grip's dimples, in pixels: how far the nearest keeps from
        the window's edges (beyond the plate's rolled edge at every size),
        their radius and their spacing. */
    static constexpr float gripClearance = 8.0f, gripRadius = 1.3f, gripPitch = 3.6f;

private:
    JUCE_DECLARE_NON_COPYABLE (MetalLook)
};
} // namespace velvet
