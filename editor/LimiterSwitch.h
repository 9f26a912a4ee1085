#pragma once

#include "editor/AnimationState.h"
#include "editor/PanelControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velvet
{
/** The limiter's on/off switch, drawn as a lit rocker. Its smoothed state and
    flash live in the editor's animation state; a click sets the flash. Only
    the left button flips it; Alt+click or Ctrl+click sets it to its
    default; the context-menu button asks the host for its menu about the
    switch's parameter. Space or Enter flips it from the keyboard. */
class LimiterSwitch : public juce::ToggleButton,
                      public PanelControl
{
public:
    LimiterSwitch() : PanelControl (static_cast<juce::Component&> (*this)) {}

    using juce::ToggleButton::clicked;
    void clicked() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    /** Sets the switch to its parameter's default (off). */
    void resetToDefault() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    LimiterMotion* motion = nullptr;   // in the editor's animation state

private:
    bool leftPressed = false;

    JUCE_DECLARE_NON_COPYABLE (LimiterSwitch)
};

/** The rocker in a box: body, sunk cap, rim, lamp and the "ON"/"OFF" legend.
    onAmount fades the colours, flash sinks the cap, isOn picks the legend. */
void drawLimiterSwitch (juce::Graphics&, juce::Rectangle<float> bounds, const LimiterMotion&,
                        bool isOn, bool highlighted, bool down);
} // namespace velvet
