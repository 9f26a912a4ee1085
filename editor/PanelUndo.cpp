#include "editor/PanelUndo.h"

namespace velvet
{
/** One parameter moved from one value to another (normalised values). */
class PanelUndo::ParameterStep final : public juce::UndoableAction
{
public:
    ParameterStep (PanelUndo& owner, juce::AudioProcessorParameter& p, float from, float to)
        : undoHistory (owner), parameter (p), before (from), after (to) {}

    bool perform() override { undoHistory.apply (parameter, after); return true; }
    bool undo() override    { undoHistory.apply (parameter, before); return true; }
    int getSizeInUnits() override { return 1; }

private:
    PanelUndo& undoHistory;
    juce::AudioProcessorParameter& parameter;
    const float before, after;
};

PanelUndo::PanelUndo (juce::AudioProcessor& p) : processor (p)
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

PanelUndo::~PanelUndo()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void PanelUndo::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Gestures come from the panel on the message thread; the history's own
    // undo and redo are not steps.
    if (applying || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    auto* parameter = processor.getParameters()[parameterIndex];

    if (parameter == nullptr)
        return;

    auto& gesture = open[parameterIndex];

    // The framework nests a double-click's reset inside the press's own
    // gesture: the outermost one is the step.
    if (gestureIsStarting)
    {
        if (gesture.depth++ == 0)
            gesture.before = parameter->getValue();

        return;
    }

    if (gesture.depth == 0 || --gesture.depth > 0)
        return;

    const auto after = parameter->getValue();

    if (after != gesture.before)
    {
        history.beginNewTransaction();
        history.perform (new ParameterStep (*this, *parameter, gesture.before, after));
    }
}

void PanelUndo::apply (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    if (parameter.getValue() == normalisedValue)
        return;

    const juce::ScopedValueSetter<bool> ownGesture (applying, true);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

bool PanelUndo::undo()
{
    return history.undo();
}

bool PanelUndo::redo()
{
    return history.redo();
}

bool PanelUndo::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (! mods.isCommandDown() || mods.isAltDown())
        return false;

    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());

    if (letter == 'z')
        mods.isShiftDown() ? redo() : undo();
    else if (letter == 'y' && ! mods.isShiftDown())
        redo();
    else
        return false;

    return true;
}
} // namespace velvet
