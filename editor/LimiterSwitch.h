#pragma once

#include "editor/AnimationState.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velvet
{
/** The limiter's on/off switch, drawn as a lit rocker. Its smoothed state and
    flash live in the editor's animation state; a click sets the flash. */
class LimiterSwitch : public juce::ToggleButton
{
public:
    LimiterSwitch() = default;

    using juce::ToggleButton::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    LimiterMotion* motion = nullptr;   // in the editor's animation state

private:
    JUCE_DECLARE_NON_COPYABLE (LimiterSwitch)
};

/** The rocker in a box: body, sunk cap, rim, lamp and the "ON"/"OFF" legend.
    onAmount fades the colours, flash sinks the cap, isOn picks the legend. */
void drawLimiterSwitch (juce::Graphics&, juce::Rectangle<float> bounds, const LimiterMotion&,
                        bool isOn, bool highlighted, bool down);
} // namespace velvet
