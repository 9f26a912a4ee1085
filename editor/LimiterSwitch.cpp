#include "editor/LimiterSwitch.h"
#include "editor/PanelFont.h"
#include "editor/SliderGestures.h"

#include <utility>

namespace velvet
{
void LimiterSwitch::clicked()
{
    // The framework has already flipped the toggle state; the attachment passes it on.
    if (motion != nullptr)
        motion->flash = 1.0f;

    repaint();
}

void LimiterSwitch::mouseDown (const juce::MouseEvent& e)
{
    showFocusRing (false);
    leftPressed = pressAdjusts (e.mods);

    if (e.mods.isPopupMenu())
    {
        showHostMenu (e.getPosition());
    }
    else if (leftPressed && SliderGestures::pressResets (e.mods))
    {
        // The panel's one reset gesture: the switch goes to its default.
        leftPressed = false;
        resetToDefault();
    }
    else if (leftPressed)
    {
        ToggleButton::mouseDown (e);
    }
}

void LimiterSwitch::resetToDefault()
{
    if (hostParameter != nullptr && getToggleState() != (hostParameter->getDefaultValue() >= 0.5f))
        setToggleState (! getToggleState(), juce::sendNotificationSync);
}

void LimiterSwitch::mouseDrag (const juce::MouseEvent& e)
{
    if (leftPressed)
        ToggleButton::mouseDrag (e);
}

void LimiterSwitch::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (leftPressed, false))
        ToggleButton::mouseUp (e);
}

bool LimiterSwitch::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::spaceKey)
    {
        triggerClick();
        return true;
    }

    return ToggleButton::keyPressed (key);
}

void LimiterSwitch::focusGained (FocusChangeType cause)
{
    focusArrived (cause);
    ToggleButton::focusGained (cause);
}

void LimiterSwitch::focusLost (FocusChangeType cause)
{
    focusLeft();
    ToggleButton::focusLost (cause);
}

void LimiterSwitch::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    drawLimiterSwitch (g, bounds, motion != nullptr ? *motion : LimiterMotion {}, getToggleState(), highlighted, down);

    if (isFocusRingShown())
    {
        // One pixel at the default size is a 17.6th of the switch's height.
        const auto u = bounds.getHeight() / 17.6f;
        juce::Path ring;
        ring.addRoundedRectangle (bounds.reduced (0.9f * u), 0.21f * bounds.getHeight());
        drawFocusRing (g, ring, 0.6f * u);
    }
}

void drawLimiterSwitch (juce::Graphics& g, juce::Rectangle<float> bounds, const LimiterMotion& motion,
                        bool isOn, bool highlighted, bool down)
{
    const auto t = motion.onAmount;
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto q = std::max (down ? 0.45f : 0.0f, motion.flash);
    // Every size below scales with the switch: u is one pixel at the panel's
    // default size (the switch is then 17.6 pixels tall).
    const auto u = h / 17.6f;

    const juce::Rectangle<float> body { bounds.getX() + 0.7f * u, bounds.getY() + 0.7f * u,
                                        std::max (0.0f, w - 1.4f * u), std::max (0.0f, h - 1.4f * u) };
    const auto cr = 0.21f * body.getHeight();
    g.setColour (juce::Colour (0xff20140c));
    g.fillRoundedRectangle (body, cr);

    // The rocker sinks while pressed or flashing.
    const auto k = (1.5f + 0.5f * q) * u;
    const juce::Rectangle<float> cap { body.getX() + k, body.getY() + k + 1.2f * q * u,
                                       std::max (0.0f, body.getWidth() - 2.0f * k),
                                       std::max (0.0f, body.getHeight() - 2.0f * k) };
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff544a3f).interpolatedWith (juce::Colour (0xff98704a), t),
                                             { 0.0f, cap.getY() },
                                             juce::Colour (0xff25211e), { 0.0f, cap.getBottom() }, false));
    g.fillRoundedRectangle (cap, 0.75f * cr);

    g.setColour (juce::Colour (0xff817266).interpolatedWith (juce::Colour (0xffffc270), t));
    g.drawRoundedRectangle (cap.reduced (0.35f * u), 0.7f * cr, (highlighted ? 0.9f : 0.55f) * u);

    const juce::Point<float> lamp { cap.getX() + 0.17f * cap.getWidth(), cap.getCentreY() };
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffbb55).withAlpha (juce::jlimit (0.0f, 1.0f, 0.55f * t)), lamp,
                                             juce::Colour (0x00ff9f35), lamp.translated (4.8f * u, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (9.6f * u, 9.6f * u).withCentre (lamp));
    g.setColour (juce::Colour (0xff645342).interpolatedWith (juce::Colour (0xffffd484), t));
    g.fillEllipse (juce::Rectangle<float> (3.2f * u, 3.2f * u).withCentre (lamp));

    g.setColour (juce::Colour (0xffc8beb1).interpolatedWith (juce::Colour (0xffffe0a4), t));
    drawCrispText (g, isOn ? "ON" : "OFF",
                   juce::Rectangle<float> (cap.getX() + 0.18f * cap.getWidth(), cap.getY(), 0.82f * cap.getWidth(), cap.getHeight()),
                   panelFont (0.66f * cap.getHeight()));
}
} // namespace velvet
