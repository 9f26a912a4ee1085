#pragma once

#include "editor/PanelControl.h"
#include "editor/SliderGestures.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

namespace velvet
{
/** A vertical fader whose drawn cap glides to its value: the cap is drawn at
    the value the editor's animation state holds for it, not at the slider's
    own value. A press, on the cap or anywhere on the slot, grabs the cap
    where it is: nothing moves until the pointer does, and then the cap
    follows the pointer's movement (at a tenth with Shift), never jumping to
    where the press was. Alt+click, Ctrl+click and a double-click reset it.
    Only the left button moves it; the context-menu button asks the host for
    its menu about the fader's parameter. Message thread. */
class Fader : public juce::Slider,
              public PanelControl
{
public:
    Fader() : PanelControl (static_cast<juce::Component&> (*this))
    {
        setSliderSnapsToMousePosition (false);
    }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    /** Enter opens the value box for typing; the arrows, Page Up/Down, Home
        and End step the value (SliderGestures). */
    bool keyPressed (const juce::KeyPress&) override;
    /** Only the slot and its readout take the mouse; the room above them is
        there for the focus ring round a cap at the top of its travel. */
    bool hitTest (int x, int y) override;
    void resized() override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void resetToDefault() override { gestures.resetToDefault(); }

    const float* shownValue = nullptr;   // where the cap is drawn, in the animation state
    const float* limiterOn = nullptr;    // the limiter's smoothed switch, 0..1

    /** Where the cap's centre runs, top (highest value) to bottom, relative
        to the fader; set by the editor from the printed scale. */
    juce::Rectangle<float> travel;
    /** The value readout, relative to the fader. */
    juce::Rectangle<int> readout;
    juce::Component::SafePointer<juce::Label> valueLabel;   // recorded by the metal look
    /** The cap picture scaled to the cap's drawn size; drawn instead of the
        look's full-resolution cap when valid. */
    juce::Image capPicture;

    /** Where the drawn scale has its ticks, as proportions 0..1 of the range. */
    std::vector<float> tickProportions;

    /** The part of the fader that takes the mouse, relative to the fader;
        empty for all of it. */
    juce::Rectangle<int> mouseArea;

    SliderGestures gestures { *this };

private:
    bool leftPressed = false;
    bool dragging = false;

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

/** The outline the keyboard focus ring follows: around the cap at
    proportion 0..1 of the travel (clear of the printed scale beside the slot). */
juce::Path faderFocusOutline (const FaderFace&, float proportion);

/** The height of the cap's centre at proportion 0..1 of the travel. */
inline float capCentreY (juce::Rectangle<float> travel, float proportion) noexcept
{
    return travel.getBottom() - proportion * travel.getHeight();
}
} // namespace velvet
