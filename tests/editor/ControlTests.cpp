// The panel's controls under synthesised mouse and key events: section dials
// that toggle on a click and turn on a drag, INPUT and OUTPUT as plain
// dials, and the limiter switch.
#include "PanelProbe.h"

#include <gtest/gtest.h>

using namespace velvet;
using namespace velvet::testing;
using juce::ModifierKeys;

// The framework's own step of its message loop (juce_events); a text editor
// posts its Enter and Escape to itself, so the tests deliver them with this.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
constexpr float dragSensitivity = 1.0f / 250.0f; // the framework's full turn is 250 pixels

/** Mouse events aimed at one component, as the framework would deliver them. */
struct Pointer
{
    juce::Component& target;
    juce::Point<float> downAt;
    ModifierKeys buttons = ModifierKeys::leftButtonModifier;
    int clicks = 1;

    juce::MouseEvent event (juce::Point<float> at, bool dragged = false) const
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, buttons,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, now, downAt, now, clicks, dragged };
    }

    void press() const { target.mouseDown (event (downAt)); }
    void dragTo (juce::Point<float> at) const { target.mouseDrag (event (at, true)); }
    void release (juce::Point<float> at) const { target.mouseUp (event (at, at != downAt)); }
    void doubleClick() const { target.mouseDoubleClick (event (downAt)); }
};

struct ControlFixture : PanelFixture
{
    ControlFixture()
    {
        set (ids::weight, 0.5f);
        set (ids::in, -3.0f);
    }

    ZarelEditor::Dial& body() { return panel->sectionDial (0); }
    juce::Point<float> bodyCentre() { return body().getLocalBounds().getCentre().toFloat(); }
    float bodyEnabled() { return plain (ids::bodyEnabled); }
};
} // namespace

TEST (SectionDial, ClickTogglesTheSectionAndKeepsTheAmount)
{
    ControlFixture f;
    GestureCounter gestures (f.parameter (ids::bodyEnabled));
    Pointer click { f.body(), f.bodyCentre() };

    click.press();
    EXPECT_TRUE (f.body().leftPressed);
    EXPECT_GE (f.panel->sectionMotion (0).pressGlow, 0.28f);
    click.release (f.bodyCentre());

    EXPECT_EQ (f.bodyEnabled(), 0.0f);
    EXPECT_FLOAT_EQ (f.plain (ids::weight), 0.5f);
    EXPECT_GE (f.panel->sectionMotion (0).pressGlow, 0.76f);
    EXPECT_FALSE (f.body().leftPressed);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    click.press();
    click.release (f.bodyCentre());
    EXPECT_EQ (f.bodyEnabled(), 1.0f);
}

TEST (SectionDial, ShortDragsToggleLongerOnesTurnFromThePressPoint)
{
    struct Case { float dx; bool toggles; float amount; };
    for (auto c : { Case { 3.0f, true, 0.5f },
                    Case { 4.0f, false, 0.5f + 4.0f * dragSensitivity },
                    Case { 10.0f, false, 0.5f + 10.0f * dragSensitivity },
                    Case { -12.0f, false, 0.5f - 12.0f * dragSensitivity } })
    {
        ControlFixture f;
        Pointer drag { f.body(), f.bodyCentre() };
        drag.press();

        // Step by step, as a real drag arrives.
        const auto step = c.dx > 0 ? 1.0f : -1.0f;
        for (float x = step; std::abs (x) <= std::abs (c.dx); x += step)
        {
            drag.dragTo (f.bodyCentre().translated (x, 0.0f));
            if (std::abs (x) < 4.0f)
            {
                EXPECT_FLOAT_EQ (f.plain (ids::weight), 0.5f) << "no turn before 4 pixels, dx " << x;
            }
        }

        drag.release (f.bodyCentre().translated (c.dx, 0.0f));
        EXPECT_EQ (f.bodyEnabled(), c.toggles ? 0.0f : 1.0f) << "dx " << c.dx;
        EXPECT_NEAR (f.plain (ids::weight), c.amount, 1.0e-6f) << "dx " << c.dx;
        EXPECT_FALSE (f.body().dragging);
    }
}

TEST (SectionDial, RightClickChangesNothing)
{
    ControlFixture f;
    Pointer click { f.body(), f.bodyCentre(), ModifierKeys::rightButtonModifier };
    click.press();
    click.dragTo (f.bodyCentre().translated (20.0f, 0.0f));
    click.release (f.bodyCentre().translated (20.0f, 0.0f));

    EXPECT_EQ (f.bodyEnabled(), 1.0f);
    EXPECT_FLOAT_EQ (f.plain (ids::weight), 0.5f);
    EXPECT_FLOAT_EQ (f.panel->sectionMotion (0).pressGlow, 0.0f);
}

TEST (SectionDial, DoubleClickTogglesTwiceAndKeepsTheAmount)
{
    ControlFixture f;
    Pointer first { f.body(), f.bodyCentre() };
    Pointer second { f.body(), f.bodyCentre(), ModifierKeys::leftButtonModifier, 2 };

    first.press();
    first.release (f.bodyCentre());
    EXPECT_EQ (f.bodyEnabled(), 0.0f);
    second.press();
    second.release (f.bodyCentre());
    second.doubleClick();

    EXPECT_EQ (f.bodyEnabled(), 1.0f);
    EXPECT_FLOAT_EQ (f.plain (ids::weight), 0.5f) << "a quick off and on keeps the amount";
}

TEST (PlainDial, InputTurnsAtOnceAndDoubleClickOnlyResets)
{
    ControlFixture f;
    auto& input = f.panel->dials[0];
    const auto centre = input.getLocalBounds().getCentre().toFloat();
    const auto enabledBefore = f.bodyEnabled();

    Pointer drag { input, centre };
    drag.press();
    drag.dragTo (centre.translated (2.0f, 0.0f));
    drag.release (centre.translated (2.0f, 0.0f));
    EXPECT_NEAR (f.plain (ids::in), -3.0f + 48.0f * 2.0f * dragSensitivity, 1.0e-3f);
    EXPECT_FALSE (input.dragging);

    Pointer second { input, centre, ModifierKeys::leftButtonModifier, 2 };
    second.press();
    second.doubleClick();
    second.release (centre);
    EXPECT_NEAR (f.plain (ids::in), 0.0f, 1.0e-4f);
    EXPECT_EQ (f.bodyEnabled(), enabledBefore);
}

TEST (SectionDial, SpaceTogglesOnlyWithoutModifiers)
{
    struct Case { int modifiers; bool toggles; };
    for (auto c : { Case { 0, true },
                    Case { ModifierKeys::shiftModifier, false },
                    Case { ModifierKeys::ctrlModifier, false },
                    Case { ModifierKeys::altModifier, false } })
    {
        ControlFixture f;
        const auto used = f.body().keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, ModifierKeys (c.modifiers), ' '));
        EXPECT_EQ (used, c.toggles) << "modifiers " << c.modifiers;
        EXPECT_EQ (f.bodyEnabled(), c.toggles ? 0.0f : 1.0f) << "modifiers " << c.modifiers;
        EXPECT_FLOAT_EQ (f.plain (ids::weight), 0.5f);
    }
}

TEST (PlainDial, InputAndOutputLeaveSpaceToTheSlider)
{
    ControlFixture f;
    for (size_t i : { 0u, 1u })
    {
        EXPECT_FALSE (f.panel->dials[i].keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
        for (const auto& row : sectionTable)
            EXPECT_EQ (f.plain (row.enabledId), 1.0f);
    }

    // The slider's own arrow-key stepping still reaches the section dials.
    EXPECT_TRUE (f.body().keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_GT (f.plain (ids::weight), 0.5f);
}

TEST (SectionDial, WithoutItsSwitchItBehavesLikeAPlainDial)
{
    ControlFixture f;
    auto& dial = f.body();
    dial.enableParameter = nullptr;
    const auto centre = f.bodyCentre();

    Pointer click { dial, centre };
    click.press();
    click.release (centre);
    EXPECT_FALSE (dial.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
    EXPECT_EQ (f.bodyEnabled(), 1.0f);

    click.press();
    click.dragTo (centre.translated (2.0f, 0.0f));
    click.release (centre.translated (2.0f, 0.0f));
    EXPECT_NEAR (f.plain (ids::weight), 0.5f + 2.0f * dragSensitivity, 1.0e-6f);
}

TEST (LimiterSwitch, ClickFlipsTheLimiterAndFlashes)
{
    ControlFixture f;
    auto& button = f.panel->limiterSwitch;
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    Pointer click { button, centre };

    for (float expected : { 1.0f, 0.0f })
    {
        f.panel->anim.limiter.flash = 0.0f;
        click.press();
        click.release (centre);
        EXPECT_EQ (f.plain (ids::limiterEnabled), expected);
        EXPECT_EQ (button.getToggleState(), expected > 0.5f);
        EXPECT_FLOAT_EQ (f.panel->anim.limiter.flash, 1.0f);
    }
}

TEST (SectionName, ClickSwitchesTheSectionLikeItsKnob)
{
    ControlFixture f;
    auto& panel = *f.panel;
    GestureCounter gestures (f.parameter (ids::bodyEnabled));
    const auto name = panel.designRect (layout::sectionNameAreas[0]).getCentre().toFloat();
    Pointer click { panel, name };

    click.press();
    click.release (name);
    EXPECT_EQ (f.bodyEnabled(), 0.0f);
    EXPECT_GE (panel.sectionMotion (0).pressGlow, 0.76f) << "the knob flashes as on its own click";
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // A click beside the names, a drag across one and a right click change nothing.
    Pointer beside { panel, panel.designRect ({ 330, 210, 1, 1 }).getCentre().toFloat() };
    beside.press();
    beside.release (beside.downAt);
    click.press();
    click.release (name.translated (12.0f, 0.0f));
    Pointer right { panel, name, ModifierKeys::rightButtonModifier };
    right.press();
    right.release (name);
    EXPECT_EQ (f.bodyEnabled(), 0.0f);

    click.press();
    click.release (name);
    EXPECT_EQ (f.bodyEnabled(), 1.0f);
    EXPECT_FLOAT_EQ (f.plain (ids::weight), 0.5f);

    // Alt or Ctrl with the click resets the amount, as on the knob, and leaves the switch.
    for (auto key : { ModifierKeys::altModifier, ModifierKeys::ctrlModifier })
    {
        f.set (ids::weight, 0.5f);
        Pointer resetClick { panel, name, ModifierKeys (ModifierKeys::leftButtonModifier | key) };
        resetClick.press();
        resetClick.release (name);
        EXPECT_EQ (f.bodyEnabled(), 1.0f);
        EXPECT_FLOAT_EQ (f.plain (ids::weight), 0.0f);
    }
}

TEST (ValueBox, EditsInPlaceEnterAppliesEscapeDiscardsClickAwayApplies)
{
    ControlFixture f;
    auto* label = f.body().valueLabel.getComponent();
    ASSERT_NE (label, nullptr);

    const auto edit = [label] (const juce::String& text)
    {
        label->showEditor();
        auto* editor = label->getCurrentTextEditor();
        EXPECT_NE (editor, nullptr);
        if (editor != nullptr)
            editor->setText (text, false);
        return editor;
    };

    // It looks like the readout being edited: its font, centred, no opaque
    // box, no indents that clip the first glyph.
    auto* editor = edit ("35");
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (editor->getFont().getHeight(), label->getFont().getHeight());
    EXPECT_EQ (editor->getFont().getTypefaceName(), label->getFont().getTypefaceName());
    EXPECT_LT (editor->findColour (juce::TextEditor::backgroundColourId).getAlpha(), 128);
    EXPECT_EQ (editor->getLeftIndent(), 0);

    const auto deliver = [] { for (int i = 0; i < 50 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {} };

    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    deliver();
    EXPECT_FALSE (label->isBeingEdited());
    EXPECT_NEAR (f.plain (ids::weight), 0.35f, 1.0e-6f) << "Enter applies";

    edit ("80")->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    deliver();
    EXPECT_FALSE (label->isBeingEdited());
    EXPECT_NEAR (f.plain (ids::weight), 0.35f, 1.0e-6f) << "Escape discards";

    edit ("60");
    static_cast<juce::Component*> (label)->inputAttemptWhenModal();   // what the framework calls on a click elsewhere
    EXPECT_FALSE (label->isBeingEdited());
    EXPECT_NEAR (f.plain (ids::weight), 0.6f, 1.0e-6f) << "a click elsewhere applies";
}
