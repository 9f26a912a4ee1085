#include "editor/ReadoutLabel.h"

namespace velvet
{
ReadoutLabel::ReadoutLabel (bool isLight) : juce::Label ({}, {}), light (isLight)
{
    setJustificationType (juce::Justification::centred);
    setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    setBorderSize ({});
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
