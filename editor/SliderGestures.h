#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velvet
{
/** What the panel's sliders (dials and faders) do beyond the framework's
    slider, the same on every one: Alt+click or Ctrl+click resets to the
    default, Shift while dragging moves at a tenth of the speed, Shift with
    the wheel takes a tenth of a notch, and the keys step by amounts the
    readout shows. Every change is one host gesture, so the host's automation
    and the panel's undo see one step per gesture. Message thread. */
class SliderGestures
{
public:
    explicit SliderGestures (juce::Slider& owner) : slider (owner) {}

    /** Shift makes a drag, a wheel notch or an arrow key this much finer. */
    static constexpr float fineShare = 0.1f;

    /** Alt or Ctrl (Cmd on a Mac) held with a press: the reset, not a click or a drag. */
    static bool pressResets (const juce::ModifierKeys& mods) noexcept
    {
        return mods.isAltDown() || mods.isCommandDown();
    }

    /** Turns off the framework's own Alt+click reset and its Ctrl/Alt switch
        to velocity dragging, which the panel's gestures replace. Call after
        the slider's attachment has set the default. */
    void replaceFrameworkModifiers();

    /** Sets the slider to its default (the double-click value) as one gesture. */
    void resetToDefault();

    //==============================================================================
    /** Key steps: one step is 1 / stepsAcrossTravel of the travel (the
        arrows), Shift takes a tenth of that, Page Up and Down ten steps, Home
        and End go to the minimum and the maximum. A step always moves the
        value by at least the parameter's own resolution. */
    int stepsAcrossTravel = 100;

    /** Applies a step key as one gesture; false for any other key (and for
        every key with Ctrl, Alt or Cmd held). */
    bool keyPressed (const juce::KeyPress&);

    //==============================================================================
    /** Starts following a drag at the pointer position where the slider's own
        drag starts (its mouseDown). */
    void beginDrag (juce::Point<float> pointer) noexcept { lastPointer = draggedPointer = pointer; }

    /** The event to hand the slider: the pointer moves as the real one does,
        at a tenth of the speed while Shift is held. */
    juce::MouseEvent follow (const juce::MouseEvent&) noexcept;

    /** The wheel's movement to hand the slider: a tenth of it with Shift. */
    static juce::MouseWheelDetails wheelFor (const juce::MouseEvent&, juce::MouseWheelDetails) noexcept;

private:
    /** The value count steps of grid (a share of the travel) away, from the
        grid point at or next to the value. */
    double steppedValue (double grid, int count) const;

    juce::Slider& slider;
    juce::Point<float> lastPointer, draggedPointer;
};
} // namespace velvet
