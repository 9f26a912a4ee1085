/*
 * Handles a slider's presses, drags, wheel and keys, and draws its face and focus outline. A press
 * only records that it may adjust the value; the first drag event starts the base slider's drag,
 * later ones feed it through the gestures object, and the release ends it only if it was started.
 * The drawing functions use no fader state: they work from a FaderFace and a proportion, and both
 * place the cap with capCentreY, so outline and cap agree for equal inputs.
 */
#include "editor/Fader.h"
#include "editor/PrintedLegends.h"
#include "editor/ReadoutLabel.h"

#include <utility>

namespace velvet
{
namespace
{
    juce::Colour withAlphaClamped (juce::Colour c, float alpha)
    {
        return c.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
    }
}

void Fader::mouseDown (const juce::MouseEvent& e)
{
    showFocusRing (false);
    leftPressed = pressAdjusts (e.mods);
    dragging = false;

    if (e.mods.isPopupMenu())
    {
        showHostMenu (e.getPosition());
    }
    else if (leftPressed && SliderGestures::pressResets (e.mods))
    {
        // Clearing the flag makes the rest of this press inert: mouseDrag returns at once and
        // mouseUp leaves the base slider alone.
        leftPressed = false;
        resetToDefault();
    }
}

void Fader::mouseDrag (const juce::MouseEvent& e)
{
    if (! leftPressed)
        return;

    if (! dragging)
    {
        // The slider's drag starts only now, from the press point, and moves
        // the value by the pointer's travel since then.
        const auto start = e.withNewPosition (e.mouseDownPosition);
        // The gestures object and the base slider must start from the same point, and before the
        // first follow() below.
        gestures.beginDrag (start.position);
        Slider::mouseDown (start);
        dragging = true;
    }

    Slider::mouseDrag (gestures.follow (e));
}

void Fader::mouseUp (const juce::MouseEvent& e)
{
    // The base slider sees a release only if mouseDrag gave it a press, so a click without
    // movement never reaches it.
    if (std::exchange (leftPressed, false) && dragging)
        Slider::mouseUp (e);

    dragging = false;
}

void Fader::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (pressAdjusts (e.mods))
        Slider::mouseDoubleClick (e);
}

void Fader::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    Slider::mouseWheelMove (e, SliderGestures::wheelFor (e, wheel));
}

bool Fader::hitTest (int x, int y)
{
    return (mouseArea.isEmpty() || mouseArea.contains (x, y)) && Slider::hitTest (x, y);
}

void Fader::resized()
{
    // The drag length below is read from travel now, so travel must be set before the resize:
    // 180.4 pixels give 180, and an empty travel gives 1, not 0.
    Slider::resized();
    // The cap follows the pointer: a drag the length of the travel crosses the range.
    setMouseDragSensitivity (std::max (1, juce::roundToInt (travel.getHeight())));
}

bool Fader::keyPressed (const juce::KeyPress& key)
{
    // The cast gives null when the label is gone or of another type; Enter then falls through to
    // the gestures and the base slider.
    if (auto* box = dynamic_cast<ReadoutLabel*> (valueLabel.getComponent());
        key == juce::KeyPress::returnKey && box != nullptr && box->isEditable())
    {
        box->openFromKeyboard();
        return true;
    }

    return gestures.keyPressed (key) || Slider::keyPressed (key);
}

void Fader::focusGained (FocusChangeType cause)
{
    focusArrived (cause);
}

void Fader::focusLost (FocusChangeType)
{
    focusLeft();
}

juce::Path faderFocusOutline (const FaderFace& face, float proportion)
{
    const auto w = face.width;
    const auto cw = printed::faderCapWidth * w, ch = printed::faderCapHeight * w;
    const auto ty = capCentreY (face.travel, juce::jlimit (0.0f, 1.0f, proportion));
    juce::Path outline;
    outline.addRoundedRectangle (juce::Rectangle<float> (cw, ch).withCentre ({ face.slotCentreX, ty }).expanded (0.07f * w),
                                 0.12f * w);
    return outline;
}

void drawFader (juce::Graphics& g, const FaderFace& face, float proportion, float limiterOn)
{
    const auto w = face.width;
    const auto mx = face.slotCentreX;
    const auto& travel = face.travel;
    const auto cw = printed::faderCapWidth * w, ch = printed::faderCapHeight * w;
    const auto ty = capCentreY (travel, juce::jlimit (0.0f, 1.0f, proportion));

    // The slot holds the cap at both ends of its travel.
    const auto slotLeft = mx - 0.1f * w;
    // At either end of the travel the cap reaches 2 pixels past the slot, hiding its end.
    const auto slotTop = travel.getY() - 0.5f * ch + 2.0f, slotBottom = travel.getBottom() + 0.5f * ch - 2.0f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff100b08), { slotLeft, 0.0f },
                                             juce::Colour (0xff39271a), { slotLeft + 0.2f * w, 0.0f }, false));
    g.fillRoundedRectangle (slotLeft - 0.5f, slotTop, std::max (0.0f, 0.2f * w + 1.0f), std::max (0.0f, slotBottom - slotTop), 3.0f);

    const auto glowBottom = slotBottom - 1.0f;
    // The glow has the switch's opacity at the cap's centre and fades to nothing near the slot's
    // bottom; the cap, drawn later, covers its upper part.
    g.setGradientFill (juce::ColourGradient (withAlphaClamped (juce::Colour (0xffffce72), limiterOn), { mx, ty },
                                             juce::Colour (0x00ff8c23), { mx, glowBottom }, false));
    g.fillRect (juce::Rectangle<float> (mx - 0.8f, ty, 1.6f, std::max (0.0f, glowBottom - ty)));

    // Ticks at the values the plate prints beside the slot, so the cap's
    // centre line meets a tick exactly at every legend.
    g.setColour (juce::Colour (0xff89684b));
    for (auto p : face.tickProportions)
    {
        const auto tickY = capCentreY (travel, p);
        g.fillRect (juce::Rectangle<float> (mx + 0.19f * w, tickY - 0.5f, 0.12f * w, 1.0f));
    }

    const juce::Rectangle<float> cap { mx - cw / 2.0f, ty - ch / 2.0f, cw, ch };

    // Light from the upper left: the shadow falls down and to the right.
    const auto e = 0.04f * w;
    // At a width of 100 the shadow shows 7 pixels beyond the cap on the right and 10 below, but
    // only 1 on the left.
    const juce::Rectangle<float> shadow { cap.getX() + 0.03f * w - e, cap.getY() + 0.06f * w - e, cw + 2.0f * e, ch + 2.0f * e };
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x98000000), shadow.getCentre(),
                                             juce::Colour (0x00000000), { shadow.getCentreX(), shadow.getBottom() }, true));
    g.fillRoundedRectangle (shadow, 0.2f * ch);

    if (face.cap.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Images take the context's current opacity, so it is set to full first.
        g.setOpacity (1.0f);
        g.drawImage (face.cap, cap, juce::RectanglePlacement::stretchToFit);

        if (limiterOn < 1.0f)
        {
            // The last argument of drawImage fills the cap's alpha shape with this colour: a
            // half-on limiter gives a veil of 0.27.
            g.setColour (withAlphaClamped (juce::Colour (0xff302c29), (1.0f - limiterOn) * 0.54f));
            g.drawImage (face.cap, cap, juce::RectanglePlacement::stretchToFit, true);
        }
    }
}
} // namespace velvet
