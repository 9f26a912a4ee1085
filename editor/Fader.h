#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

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

    /** Where the cap's centre runs, top (highest value) to bottom, relative
        to the fader; set by the editor from the printed scale. */
    juce::Rectangle<float> travel;
    /** The value readout, relative to the fader. */
    juce::Rectangle<int> readout;
    juce::Component::SafePointer<juce::Label> valueLabel;   // recorded by the metal look

    /** Where the drawn scale has its ticks, as proportions 0..1 of the range. */
    std::vector<float> tickProportions;

private:
    JUCE_DECLARE_NON_COPYABLE (Fader)
};

/** What a fader's face is drawn from, in the graphics context's coordinates. */
struct FaderFace
{
    float width;                     // the fader's width: the slot, ticks and cap scale with it
    float slotCentreX;
    juce::Rectangle<float> travel;   // the cap's centre runs from travel's top to its bottom
    const std::vector<float>& tickProportions;
    const juce::Image& cap;
};

/** A fader's face: slot, glow line below the cap, scale ticks and the cap
    picture centred at proportion 0..1 of the travel (1 at the top), all
    dimmed while limiterOn is below 1. */
void drawFader (juce::Graphics&, const FaderFace&, float proportion, float limiterOn);

/** The height of the cap's centre at proportion 0..1 of the travel. */
inline float capCentreY (juce::Rectangle<float> travel, float proportion) noexcept
{
    return travel.getBottom() - proportion * travel.getHeight();
}
} // namespace velvet
