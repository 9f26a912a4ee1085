#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <map>

namespace velvet
{
/** The panel's undo history. Each gesture made on the panel (a drag, a
    typed value, a reset, a toggle, a key step, a wheel notch) is one step:
    the parameter's value where the gesture began and where it ended. A
    change that reaches a parameter without a gesture (host automation, a
    preset, the host's own controls) is no step: undo never takes one back by
    itself, though undoing a step sets that step's parameter to where the
    step began. Undo and redo reach the host as gestures of their own. Ctrl+Z undoes, Ctrl+Shift+Z
    and Ctrl+Y redo (Cmd on a Mac). Message thread. */
class PanelUndo final : private juce::AudioProcessorParameter::Listener
{
public:
    /** Listens to the gestures of every parameter of the processor, which
        outlives the history. */
    explicit PanelUndo (juce::AudioProcessor&);
    ~PanelUndo() override;

    bool undo();
    bool redo();
    bool canUndo() const { return history.canUndo(); }
    bool canRedo() const { return history.canRedo(); }

    /** Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y: undoes or redoes and reports the key
        as used (even with nothing to undo, so the key does not fall through
        to the host); false for any other key. */
    bool keyPressed (const juce::KeyPress&);

private:
    class ParameterStep;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    /** Moves a parameter as the history's own gesture, which is not recorded. */
    void apply (juce::AudioProcessorParameter&, float normalisedValue);

    /** A gesture in progress: how deeply begun and the value before it. */
    struct OpenGesture { int depth = 0; float before = 0.0f; };

    juce::AudioProcessor& processor;
    std::map<int, OpenGesture> open;
    juce::UndoManager history;
    bool applying = false;

    JUCE_DECLARE_NON_COPYABLE (PanelUndo)
};
} // namespace velvet
