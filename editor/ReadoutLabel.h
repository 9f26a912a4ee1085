#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velvet
{
/** A control's value readout. Typing into it edits the value in place, in
    the readout's own font and colours, centred: Enter or a click elsewhere
    applies, Escape discards. A left click opens it, and Enter on its control;
    reaching it by Tab never does. Alt+click or Ctrl+click on it resets its
    control, as on the control itself, and opens nothing. Over it the wheel turns its control and the
    context-menu button asks for the host's menu, as over the control itself.
    Message thread. */
class ReadoutLabel : public juce::Label
{
public:
    /** light: cream text on a dark inlay; otherwise dark ink on the pale plate. */
    explicit ReadoutLabel (bool light);

    /** Opens the editor for typing; Enter or Escape then gives the keyboard
        focus back to the control, with its focus ring. */
    void openFromKeyboard();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    /** Tab from inside the editor moves on in the panel's order, not the readout's. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void focusGained (FocusChangeType) override {}
    void editorAboutToBeHidden (juce::TextEditor*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

private:
    void giveFocusBackToControl();

    const bool light;
    bool openedFromKeyboard = false;
    /** The current press was the reset gesture: its release and a double
        click that follows open no box. */
    bool pressReset = false;

    JUCE_DECLARE_NON_COPYABLE (ReadoutLabel)
};
} // namespace velvet
