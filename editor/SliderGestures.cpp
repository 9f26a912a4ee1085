#include "editor/SliderGestures.h"

#include <cmath>

namespace velvet
{
void SliderGestures::replaceFrameworkModifiers()
{
    // No modifier keys: the framework's press-to-reset never fires on its own.
    slider.setDoubleClickReturnValue (slider.isDoubleClickReturnEnabled(), slider.getDoubleClickReturnValue(), {});
    slider.setVelocityModeParameters (1.0, 1, 0.0, false);
}

void SliderGestures::resetToDefault()
{
    if (! slider.isDoubleClickReturnEnabled() || slider.getValue() == slider.getDoubleClickReturnValue())
        return;

    const juce::Slider::ScopedDragNotification gesture (slider);
    slider.setValue (slider.getDoubleClickReturnValue(), juce::sendNotificationSync);
}

//==============================================================================
double SliderGestures::steppedValue (double grid, int count) const
{
    // Steps lie on a grid across the travel: a value between two steps first
    // lands on the grid, so that the readout counts in round figures.
    const auto position = slider.valueToProportionOfLength (slider.getValue()) / grid;
    const auto nearest = std::round (position);
    const auto onGrid = std::abs (position - nearest) < 1.0e-3 ? nearest
                                                               : (count > 0 ? std::floor (position) : std::ceil (position));
    return slider.proportionOfLengthToValue (juce::jlimit (0.0, 1.0, (onGrid + count) * grid));
}

bool SliderGestures::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const auto code = key.getKeyCode();
    int count = 0;
    double target = 0.0;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)          count = 1;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)    count = -1;
    else if (code == juce::KeyPress::pageUpKey)                                      count = 10;
    else if (code == juce::KeyPress::pageDownKey)                                    count = -10;
    else if (code == juce::KeyPress::homeKey)                                        target = slider.getMinimum();
    else if (code == juce::KeyPress::endKey)                                         target = slider.getMaximum();
    else                                                                             return false;

    const auto before = slider.getValue();

    if (count != 0)
    {
        const auto step = 1.0 / (double) std::max (1, stepsAcrossTravel);
        target = steppedValue (mods.isShiftDown() ? step * fineShare : step, count);
    }

    if (target == before)
        return true;

    const juce::Slider::ScopedDragNotification gesture (slider);
    slider.setValue (target, juce::sendNotificationSync);

    // Where a step is finer than the parameter's resolution (the release near
    // its shortest), the key still moves by one unit of that resolution.
    if (slider.getValue() == before && count != 0)
        slider.setValue (before + (count > 0 ? slider.getInterval() : -slider.getInterval()), juce::sendNotificationSync);

    return true;
}

//==============================================================================
juce::MouseEvent SliderGestures::follow (const juce::MouseEvent& e) noexcept
{
    const auto moved = e.position - lastPointer;
    lastPointer = e.position;
    draggedPointer += e.mods.isShiftDown() ? moved * fineShare : moved;
    return e.withNewPosition (draggedPointer);
}

juce::MouseWheelDetails SliderGestures::wheelFor (const juce::MouseEvent& e, juce::MouseWheelDetails wheel) noexcept
{
    if (e.mods.isShiftDown())
    {
        wheel.deltaX *= fineShare;
        wheel.deltaY *= fineShare;
    }

    return wheel;
}
} // namespace velvet
