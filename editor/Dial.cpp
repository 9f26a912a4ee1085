#include "editor/ZarelEditor.h"

ZarelEditor::Dial::~Dial()
{
    // The value box belongs to the slider base; drop our pointer and the
    // picture before it goes.
    valueLabel = nullptr;
    knobImage = {};
}

void ZarelEditor::Dial::toggleSection()
{
    if (enableParameter == nullptr)
        return;

    enableParameter->beginChangeGesture();
    enableParameter->setValueNotifyingHost (enableParameter->getValue() < 0.5f ? 1.0f : 0.0f);
    enableParameter->endChangeGesture();
}

void ZarelEditor::Dial::mouseDown (const juce::MouseEvent& e)
{
    leftPressed = e.mods.isLeftButtonDown();

    if (leftPressed)
    {
        pressGlow = std::max (0.28f, pressGlow);
        repaint();
    }

    // A section dial waits to see whether this press becomes a click or a drag.
    if (enableParameter == nullptr)
        Slider::mouseDown (e);
}

void ZarelEditor::Dial::mouseDrag (const juce::MouseEvent& e)
{
    if (enableParameter != nullptr)
    {
        if (! leftPressed)
            return;

        if (! dragging && juce::roundToInt (e.getDistanceFromDragStart()) < dragThreshold)
            return;

        if (! dragging)
        {
            // Start the turn from the press point, so crossing the threshold does not jump.
            Slider::mouseDown (e.withNewPosition (e.getMouseDownPosition()));
            dragging = true;
        }
    }

    Slider::mouseDrag (e);
}

void ZarelEditor::Dial::mouseUp (const juce::MouseEvent& e)
{
    if (enableParameter == nullptr || dragging)
    {
        Slider::mouseUp (e);
    }
    else if (leftPressed)
    {
        pressGlow = std::max (0.76f, pressGlow);
        toggleSection();
        repaint();
    }

    leftPressed = false;
    dragging = false;
}

bool ZarelEditor::Dial::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (enableParameter != nullptr && key.getKeyCode() == juce::KeyPress::spaceKey
        && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
    {
        toggleSection();
        return true;
    }

    return Slider::keyPressed (key);
}
