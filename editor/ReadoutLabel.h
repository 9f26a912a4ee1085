#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velvet
{
/** A control's value readout. Typing into it edits the value in place, in
    the readout's own font and colours, centred: Enter or a click elsewhere
    applies, Escape discards. Message thread. */
class ReadoutLabel : public juce::Label
{
public:
    /** light: cream text on a dark inlay; otherwise dark ink on the pale plate. */
    explicit ReadoutLabel (bool light);

    /** The wheel belongs to the control, not to its readout. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    const bool light;

    JUCE_DECLARE_NON_COPYABLE (ReadoutLabel)
};
} // namespace velvet
