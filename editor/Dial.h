#pragma once

#include "editor/AnimationState.h"
#include "editor/PanelControl.h"
#include "editor/SliderGestures.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velvet
{
/** A rotary dial. For the five sections it doubles as the on/off switch:
    a click or the space bar toggles the section, a drag of 4 pixels or more
    adjusts the amount; two quick clicks switch it twice and keep the amount.
    Alt+click or Ctrl+click resets the value (a section's amount without
    switching it); a double-click resets INPUT and OUTPUT. Shift makes a drag
    and the wheel finer (SliderGestures). Only the left button adjusts it;
    the context-menu button asks the host for its menu about the dial's
    parameter. Its moving values live in the editor's animation state; the
    dial only bumps the press glow. Message thread. */
class Dial : public juce::Slider,
             public PanelControl
{
public:
    Dial() : PanelControl (static_cast<juce::Component&> (*this)) {}
    ~Dial() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    /** Space toggles a section; Enter opens the value box for typing; the
        arrows, Page Up/Down, Home and End step the value (SliderGestures). */
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    void resetToDefault() override { gestures.resetToDefault(); }

    /** Flips the section's enable parameter as one host gesture. */
    void toggleSection();
    /** A click's toggle: the section flips and the knob flashes its press. */
    void clickToggle();

    juce::RangedAudioParameter* enableParameter = nullptr;   // null for INPUT and OUTPUT
    juce::Image knobImage;                                    // the knob picture at full resolution
    juce::Image knobPicture;                                  // scaled to the knob's drawn size (drawn from)
    juce::Component::SafePointer<juce::Label> valueLabel;
    juce::Rectangle<float> knobRect;                          // relative to the dial
    juce::Rectangle<int> readout;                             // the value readout, relative to the dial
    DialMotion* motion = nullptr;                             // in the editor's animation state
    SliderGestures gestures { *this };
    bool leftPressed = false;
    bool dragging = false;

    /** A press must travel this far before a section dial turns. */
    static constexpr int dragThreshold = 4;

private:
    void bumpPressGlow (float atLeast);

    JUCE_DECLARE_NON_COPYABLE (Dial)
};

/** A dial's face: shadow, knob picture, grey veil while its section is off,
    knurl and pointer, at the pointer angle between startAngle and endAngle
    (radians clockwise from twelve o'clock). knobRect is in the graphics
    context's coordinates. */
void drawDial (juce::Graphics&, const juce::Image& knob, juce::Rectangle<float> knobRect,
               const DialMotion&, float startAngle, float endAngle);

/** The narrowest the pointer's light core is drawn, in pixels. */
inline constexpr float pointerCoreMinimum = 2.2f;
} // namespace velvet
