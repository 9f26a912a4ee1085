#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velvet
{
/** What every control on the panel shares beyond its own gestures: the host
    parameter it stands for (the one the host's menu is about) and the
    keyboard focus ring, which shows only while focus arrived by the keyboard.
    Message thread. */
class PanelControl
{
public:
    virtual ~PanelControl() = default;

    /** The parameter this control adjusts; null leaves the host's menu out. */
    const juce::AudioProcessorParameter* hostParameter = nullptr;

    bool isFocusRingShown() const noexcept { return focusRingShown; }
    /** Shows or hides the ring (repainting the control when that changes). */
    void showFocusRing (bool shouldShow);

    /** Asks the host that opened the panel for its menu about this control's
        parameter (automation, MIDI learn, ...) at a point in the control.
        False, and nothing shown, where the host offers none. */
    bool showHostMenu (juce::Point<int> positionInControl) const;

    /** Puts the control to its default as one host gesture: the panel's one
        reset (Alt+click or Ctrl+click on the control or on its readout). A
        section's knob resets its amount and leaves the switch. */
    virtual void resetToDefault() = 0;

    /** Whether a press may adjust a control: the left button alone, never the
        button that opens a context menu. */
    static bool pressAdjusts (const juce::ModifierKeys& mods) noexcept
    {
        return mods.isLeftButtonDown() && ! mods.isPopupMenu();
    }

protected:
    explicit PanelControl (juce::Component& self) : component (self) {}

    /** Call from focusGained and focusLost: Tab shows the ring, a click or a
        focus given by code does not. */
    void focusArrived (juce::Component::FocusChangeType cause) { showFocusRing (cause == juce::Component::focusChangedByTabKey); }
    void focusLeft() { showFocusRing (false); }

private:
    juce::Component& component;
    bool focusRingShown = false;
};

/** The ring around a control focused from the keyboard: a thin amber line
    with a dark halo, readable on the pale plate and on the dark inlays.
    scale is one pixel at the default panel size. */
void drawFocusRing (juce::Graphics&, const juce::Path& outline, float scale);
} // namespace velvet
