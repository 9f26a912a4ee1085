#include "editor/Dial.h"
#include "editor/ReadoutLabel.h"

#include <cmath>

namespace velvet
{
Dial::~Dial()
{
    // The value box belongs to the slider base; drop our pointer and the
    // picture before it goes.
    valueLabel = nullptr;
    knobImage = {};
    knobPicture = {};
}

void Dial::toggleSection()
{
    if (enableParameter == nullptr)
        return;

    enableParameter->beginChangeGesture();
    enableParameter->setValueNotifyingHost (enableParameter->getValue() < 0.5f ? 1.0f : 0.0f);
    enableParameter->endChangeGesture();
}

void Dial::clickToggle()
{
    if (enableParameter == nullptr)
        return;

    toggleSection();
    bumpPressGlow (0.76f);
}

void Dial::bumpPressGlow (float atLeast)
{
    if (motion != nullptr)
        motion->pressGlow = std::max (atLeast, motion->pressGlow);

    repaint();
}

void Dial::mouseDown (const juce::MouseEvent& e)
{
    showFocusRing (false);
    leftPressed = pressAdjusts (e.mods);

    if (e.mods.isPopupMenu())
    {
        showHostMenu (e.getPosition());
        return;
    }

    if (! leftPressed)
        return;

    // The reset takes the whole press: no turn follows, and a section is not switched.
    if (SliderGestures::pressResets (e.mods))
    {
        leftPressed = false;
        resetToDefault();
        return;
    }

    bumpPressGlow (0.28f);

    // A section dial waits to see whether this press becomes a click or a drag.
    if (enableParameter == nullptr)
    {
        gestures.beginDrag (e.position);
        Slider::mouseDown (e);
    }
}

void Dial::mouseDrag (const juce::MouseEvent& e)
{
    if (! leftPressed)
        return;

    if (enableParameter != nullptr)
    {
        if (! dragging && juce::roundToInt (e.getDistanceFromDragStart()) < dragThreshold)
            return;

        if (! dragging)
        {
            // Start the turn from the press point, so crossing the threshold does not jump.
            const auto start = e.withNewPosition (e.getMouseDownPosition());
            gestures.beginDrag (start.position);
            Slider::mouseDown (start);
            dragging = true;
        }
    }

    Slider::mouseDrag (gestures.follow (e));
}

void Dial::mouseUp (const juce::MouseEvent& e)
{
    if (leftPressed)
    {
        if (enableParameter == nullptr || dragging)
            Slider::mouseUp (e);
        else
            clickToggle();
    }

    leftPressed = false;
    dragging = false;
}

void Dial::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A section's knob has a click of its own: each of the two clicks has
    // switched the section, and its amount stays.
    if (enableParameter == nullptr && pressAdjusts (e.mods))
        Slider::mouseDoubleClick (e);
}

void Dial::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    Slider::mouseWheelMove (e, SliderGestures::wheelFor (e, wheel));
}

bool Dial::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (enableParameter != nullptr && key.getKeyCode() == juce::KeyPress::spaceKey
        && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
    {
        toggleSection();
        return true;
    }

    if (auto* box = dynamic_cast<ReadoutLabel*> (valueLabel.getComponent());
        key == juce::KeyPress::returnKey && box != nullptr && box->isEditable())
    {
        box->openFromKeyboard();
        return true;
    }

    return gestures.keyPressed (key) || Slider::keyPressed (key);
}

void Dial::focusGained (FocusChangeType cause)
{
    focusArrived (cause);
}

void Dial::focusLost (FocusChangeType)
{
    focusLeft();
}

//==============================================================================
namespace
{
    juce::Colour withAlphaClamped (juce::Colour c, float alpha)
    {
        return c.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
    }
}

void drawDial (juce::Graphics& g, const juce::Image& knobImage, juce::Rectangle<float> k,
               const DialMotion& motion, float startAngle, float endAngle)
{
    const auto p = motion.pressGlow;
    const auto e = motion.enableAmount;
    const auto s = motion.proportionSmoothed;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Pressed, the knob shrinks by 3.3 % per side and sinks by 3.8 % of its height.
    const auto d = -0.033f * k.getWidth() * p;
    const auto left = k.getX() - d;
    const auto top = k.getY() + 0.038f * k.getHeight() * p - d;
    const auto kc = std::max (0.0f, k.getWidth() + 2.0f * d);
    const auto kh = std::max (0.0f, k.getHeight() + 2.0f * d);

    const auto m = 0.075f * kc;
    // Light from the upper left, as on the plate: the shadow falls down and to the right.
    const juce::Rectangle<float> shadow { left - m + 0.045f * kc, top - m + (0.075f - 0.035f * p) * kc, kc + 2.0f * m, kh + 2.0f * m };
    g.setGradientFill (juce::ColourGradient (withAlphaClamped (juce::Colour (0xff000000), 0.66f - 0.22f * p), shadow.getCentre(),
                                             juce::Colour (0x00000000), { shadow.getCentreX(), shadow.getBottom() }, true));
    g.fillEllipse (shadow);

    const juce::Rectangle<float> knob { left - 0.049f * kc, top - 0.049f * kc, kc + 0.098f * kc, kh + 0.098f * kc };

    if (knobImage.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (knobImage, knob, juce::RectanglePlacement::stretchToFit);

        if (e < 1.0f)
        {
            // A grey veil in the knob's own shape over a switched-off section.
            g.setColour (withAlphaClamped (juce::Colour (0xff777777), (1.0f - e) * 0.62f));
            g.drawImage (knobImage, knob, juce::RectanglePlacement::stretchToFit, true);
        }
    }

    const auto angle = startAngle + (endAngle - startAngle) * s;
    const auto cx = left + kc / 2.0f, cy = top + kh / 2.0f;
    const auto pointAt = [cx, cy] (float theta, float radius)
    {
        return juce::Point<float> (cx + std::sin (theta) * radius, cy - std::cos (theta) * radius);
    };

    // Knurl: the ridges turn with the value, shaded from a fixed light direction.
    constexpr int ridges = 28;
    const auto ridgeThickness = std::max (0.012f * kc, 0.48f);

    for (int i = 0; i < ridges; ++i)
    {
        const auto theta = angle + (float) i * juce::MathConstants<float>::twoPi / (float) ridges;
        g.setColour (withAlphaClamped (juce::Colour (0xff24170e), (0.31f * std::cos (theta - 5.64f) + 0.52f) * 0.53f));
        g.drawLine ({ pointAt (theta, 0.439f * kc), pointAt (theta, 0.48f * kc) }, ridgeThickness);
    }

    juce::Path pointer;
    const auto inner = pointAt (angle, 0.18f * kc), outer = pointAt (angle, 0.345f * kc);
    pointer.startNewSubPath (inner);
    pointer.lineTo (outer);

    // A light core narrower than about two pixels beads along a diagonal
    // (pixels on the line lit, pixels astride it half lit), so at the small
    // sizes the core and its dark surround keep a floor in pixels.
    const auto core = std::max (0.032f * kc, pointerCoreMinimum);
    const auto surround = std::max (0.062f * kc, core + 1.2f);

    g.setColour (juce::Colour (0xff160e08));
    g.strokePath (pointer, juce::PathStrokeType (surround, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffbfa78e).interpolatedWith (juce::Colour (0xff857e76), 1.0f - e), inner,
                                             juce::Colour (0xffffecd1), outer, false));
    g.strokePath (pointer, juce::PathStrokeType (core, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace velvet
