#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velvet
{
/** A vertical fader whose drawn cap glides to its value: the cap is drawn at
    the value the editor's animation state holds for it, not at the slider's
    own value. Message thread. */
class Fader : public juce::Slider
{
public:
    Fader() = default;

    const float* shownValue = nullptr;   // where the cap is drawn, in the animation state
    const float* limiterOn = nullptr;    // the limiter's smoothed switch, 0..1

private:
    JUCE_DECLARE_NON_COPYABLE (Fader)
};

/** A fader's face in its slider area (x, y, width, height of the framework's
    layout): slot, glow line below the cap, scale ticks and the cap picture
    centred at capY, all dimmed while limiterOn is below 1. */
void drawFader (juce::Graphics&, juce::Rectangle<float> area, float capY, float limiterOn, const juce::Image& cap);
} // namespace velvet
