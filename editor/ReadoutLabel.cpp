/*
 * Makes a label the typing box of the control that is its parent. mouseDown sorts a press into
 * host menu, reset or neither, and the release and double click check that result before the Label
 * may open its editor. Opening by keyboard sets a second flag, which Enter and Escape read to
 * decide whether the focus returns to the parent. The parent is looked up on each use and may be
 * absent.
 */
#include "editor/ReadoutLabel.h"
#include "editor/PanelControl.h"
#include "editor/SliderGestures.h"

namespace velvet
{
ReadoutLabel::ReadoutLabel (bool isLight) : juce::Label ({}, {}), light (isLight)
{
    setJustificationType (juce::Justification::centred);
    setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    setBorderSize ({});
}

void ReadoutLabel::openFromKeyboard()
{
    showEditor();
    // Takes the actual state, so the flag stays false if no editor came up.
    openedFromKeyboard = isBeingEdited();
}

void ReadoutLabel::editorAboutToBeHidden (juce::TextEditor*)
{
    // Closed by Tab or a click elsewhere: the focus goes where that sent it.
    openedFromKeyboard = false;
}

void ReadoutLabel::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
{
    // Copied first, because the base call hides the editor, which runs editorAboutToBeHidden and
    // clears the flag. Escape below needs the same order.
    const auto giveBack = openedFromKeyboard;
    Label::textEditorReturnKeyPressed (textEditor);

    if (giveBack)
        giveFocusBackToControl();
}

void ReadoutLabel::textEditorEscapeKeyPressed (juce::TextEditor& textEditor)
{
    const auto giveBack = openedFromKeyboard;
    Label::textEditorEscapeKeyPressed (textEditor);

    if (giveBack)
        giveFocusBackToControl();
}

void ReadoutLabel::giveFocusBackToControl()
{
    // Only a component on screen can take the focus, so a control hidden in the meantime is left
    // alone.
    if (auto* control = getParentComponent(); control != nullptr && control->isShowing())
    {
        control->grabKeyboardFocus();

        // The ring follows the focus the control really got; false leaves out focus held by one of
        // its children.
        if (auto* panelControl = dynamic_cast<PanelControl*> (control))
            panelControl->showFocusRing (control->hasKeyboardFocus (false));
    }
}

void ReadoutLabel::mouseDown (const juce::MouseEvent& e)
{
    auto* control = dynamic_cast<PanelControl*> (getParentComponent());
    // Worked out afresh on every press, so an earlier reset does not stop a later click from
    // opening the box.
    pressReset = control != nullptr && PanelControl::pressAdjusts (e.mods) && SliderGestures::pressResets (e.mods);

    if (control == nullptr)
        return;

    if (e.mods.isPopupMenu())
        control->showHostMenu (e.getEventRelativeTo (getParentComponent()).getPosition());
    else if (pressReset)
        control->resetToDefault();
}

void ReadoutLabel::mouseUp (const juce::MouseEvent& e)
{
    // Only the left button opens the box, as only it adjusts a control; the
    // reset gesture has done its work on the press.
    if (PanelControl::pressAdjusts (e.mods) && ! pressReset)
        Label::mouseUp (e);
}

void ReadoutLabel::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (PanelControl::pressAdjusts (e.mods) && ! pressReset)
        Label::mouseDoubleClick (e);
}

std::unique_ptr<juce::ComponentTraverser> ReadoutLabel::createKeyboardFocusTraverser()
{
    // Going to the parent bypasses the Label's own traverser, which serves only while there is no
    // parent.
    if (auto* control = getParentComponent())
        return control->createKeyboardFocusTraverser();

    return Label::createKeyboardFocusTraverser();
}

std::unique_ptr<juce::AccessibilityHandler> ReadoutLabel::createAccessibilityHandler()
{
    // The slider itself is what assistive technology reads and sets.
    return createIgnoredAccessibilityHandler (*this);
}

juce::TextEditor* ReadoutLabel::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();

    const auto text = juce::Colour (light ? 0xffffe7bb : 0xff33271b);
    // Colours are ARGB, so these fills let the panel show through: 0x66 is 102/255, or 40% black,
    // for the light text, and 0x1f is 31/255, about 12%, for the dark.
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (light ? 0x66000000 : 0x1f2a1a0c));
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (light ? 0x80c49e6d : 0x806b4a2a));
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (light ? 0x66c49e6d : 0x50a87a45));
    editor->setColour (juce::TextEditor::highlightedTextColourId, text);
    editor->setColour (juce::TextEditor::textColourId, text);
    editor->setColour (juce::CaretComponent::caretColourId, juce::Colour (light ? 0xffffce72 : 0xff5a3a1c));
    editor->setJustification (juce::Justification::centred);
    // Without indents the first glyph is not clipped by the editor's own margin.
    editor->setIndents (0, 0);
    editor->setBorder ({});
    editor->applyFontToAllText (getFont());
    editor->applyColourToAllText (text);
    return editor;
}
} // namespace velvet
