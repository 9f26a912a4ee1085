// The panel under the keyboard, in a real window on an X display: Tab walks
// the controls left to right without opening a value box, stray keys between
// Tabs change nothing, Enter opens a value box and gives the focus back, and
// the focus ring shows only while the focus came from the keyboard. Also the
// clicks whose outcome needs a window: quick clicks, a press on a fader's
// cap, and clicks on a readout with and without the reset's modifier keys.
#include "PanelProbe.h"
#include "WindowTestSupport.h"
#include "XTestPointer.h"

#include <gtest/gtest.h>
#include <map>

using namespace velvet;
using namespace velvet::testing;
using juce::KeyPress;

namespace
{
const auto* const environment = ::testing::AddGlobalTestEnvironment (new WindowEnvironment);

/** The panel in its own window, keys delivered through its window as the
    framework delivers a user's. */
struct ShownPanel : PanelFixture
{
    ShownPanel()
    {
        set (ids::in, 3.5f);
        set (ids::weight, 0.62f);
        set (ids::limiterEnabled, 1.0f);
        set (ids::limiterThreshold, -22.31f);
        set (ids::limiterRelease, 250.0f);
        panel->setTopLeftPosition (20, 20);
        panel->addToDesktop (0);
        panel->setVisible (true);
        pump (300);
        // The X server's focus events for the new window arrive late; let
        // them settle before the panel takes the focus.
        panel->grabKeyboardFocus();
        pump (1000);
    }

    ~ShownPanel() { panel->removeFromDesktop(); pump (20); }

    void press (const KeyPress& key)
    {
        if (auto* peer = panel->getPeer())
            peer->handleKeyPress (key);
        pump (40);
    }

    void type (const juce::String& text)
    {
        for (auto c : text)
            press (KeyPress ((int) c, {}, c));
    }

    void tab (bool forwards = true) { press (KeyPress (KeyPress::tabKey, forwards ? juce::ModifierKeys() : juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 0)); }

    juce::Component* focused() const { return juce::Component::getCurrentlyFocusedComponent(); }

    std::vector<juce::Component*> panelOrder()
    {
        std::vector<juce::Component*> order;
        for (auto& dial : panel->dials)
            order.push_back (&dial);
        order.push_back (&panel->faders[0]);
        order.push_back (&panel->faders[1]);
        order.push_back (&panel->limiterSwitch);
        return order;
    }

    bool anyBeingEdited()
    {
        for (auto* c : panelOrder())
            for (auto* child : c->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isBeingEdited())
                    return true;
        return false;
    }

    std::map<juce::String, float> values()
    {
        std::map<juce::String, float> v;
        for (auto* p : processor.getParameters())
            if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p))
                v[r->getParameterID()] = r->convertFrom0to1 (r->getValue());
        return v;
    }
};

bool ringShown (juce::Component* c)
{
    auto* control = dynamic_cast<PanelControl*> (c);
    return control != nullptr && control->isFocusRingShown();
}
} // namespace

TEST (Keyboard, TabWalksLeftToRightOpensNoValueBoxAndStrayKeysChangeNothing)
{
    ShownPanel s;
    ASSERT_TRUE (s.panel->isShowing());
    ASSERT_EQ (s.focused(), s.panel.get()) << "the panel holds the focus itself";
    const auto before = s.values();
    const auto order = s.panelOrder();
    const char* names[] { "INPUT", "OUTPUT", "BODY", "TAPE", "SHEEN", "ATTACK", "DENSITY", "Threshold", "Release", "Limiter" };

    // Twice round, so that the wrap from the limiter switch back to INPUT counts.
    for (size_t step = 0; step < 2 * order.size(); ++step)
    {
        s.tab();
        const auto i = step % order.size();
        ASSERT_EQ (s.focused(), order[i]) << "Tab " << step + 1 << " should reach " << names[i]
                                          << ", reached " << (s.focused() != nullptr ? s.focused()->getTitle() + s.focused()->getName() : "nothing");
        EXPECT_TRUE (ringShown (order[i])) << names[i];
        EXPECT_FALSE (s.anyBeingEdited()) << names[i] << ": reaching a control by Tab opens no value box";

        for (auto* other : order)
        {
            if (other != order[i])
            {
                EXPECT_FALSE (ringShown (other)) << "only the focused control shows a ring";
            }
        }

        // Stray keys a user might hit between Tabs.
        s.type ("x7,");
        EXPECT_FALSE (s.anyBeingEdited()) << names[i];
    }

    // Shift+Tab goes back, and wraps from INPUT to the limiter switch.
    ASSERT_EQ (s.focused(), order.back());
    s.tab (false);
    EXPECT_EQ (s.focused(), order[order.size() - 2]);
    for (size_t i = 0; i < order.size() - 2; ++i)
        s.tab (false);
    EXPECT_EQ (s.focused(), order.front());
    s.tab (false);
    EXPECT_EQ (s.focused(), order.back());
    EXPECT_TRUE (ringShown (order.back()));

    EXPECT_EQ (s.values(), before) << "no parameter moved";
}

TEST (Keyboard, EnterOpensTheValueBoxAndEnterOrEscapeGiveTheFocusBack)
{
    ShownPanel s;
    auto& threshold = s.panel->faders[0];
    for (int i = 0; i < 8; ++i)
        s.tab();
    ASSERT_EQ (s.focused(), &threshold);
    auto* label = threshold.valueLabel.getComponent();
    ASSERT_NE (label, nullptr);

    // Escape discards what was typed.
    s.press (KeyPress (KeyPress::returnKey));
    ASSERT_TRUE (label->isBeingEdited());
    s.press (KeyPress (KeyPress::backspaceKey));
    s.type ("12");
    s.press (KeyPress (KeyPress::escapeKey));
    EXPECT_FALSE (label->isBeingEdited());
    EXPECT_FLOAT_EQ (s.plain (ids::limiterThreshold), -22.31f);
    EXPECT_EQ (s.focused(), &threshold);
    EXPECT_TRUE (ringShown (&threshold));

    // Enter applies a number typed over the selected text.
    s.press (KeyPress (KeyPress::returnKey));
    ASSERT_TRUE (label->isBeingEdited());
    s.type ("-12.5 dB");
    s.press (KeyPress (KeyPress::returnKey));
    EXPECT_FALSE (label->isBeingEdited());
    EXPECT_FLOAT_EQ (s.plain (ids::limiterThreshold), -12.5f);
    EXPECT_EQ (s.focused(), &threshold);
    EXPECT_TRUE (ringShown (&threshold));

    // Garbage and then Tab: the value stays and the focus moves on.
    s.press (KeyPress (KeyPress::returnKey));
    s.type ("abc");
    s.tab();
    EXPECT_FALSE (label->isBeingEdited());
    EXPECT_FLOAT_EQ (s.plain (ids::limiterThreshold), -12.5f);
    EXPECT_EQ (s.focused(), &s.panel->faders[1]);
    EXPECT_FLOAT_EQ (s.plain (ids::limiterRelease), 250.0f);

    // The arrows still step the focused control.
    s.press (KeyPress (KeyPress::upKey));
    EXPECT_GT (s.plain (ids::limiterRelease), 250.0f);
}

TEST (Keyboard, NoRingAfterAMouseClick)
{
    ShownPanel s;
    XTestPointer pointer;
    ASSERT_TRUE (pointer.isOpen());
    auto& input = s.panel->dials[0];
    auto& output = s.panel->dials[1];

    const auto click = [&] (juce::Component& c)
    {
        const auto knob = (c.getScreenPosition().toFloat() + dynamic_cast<Dial&> (c).knobRect.getCentre()).roundToInt();
        pointer.moveTo (knob);
        pump (40);
        pointer.button (true);
        pump (40);
        pointer.button (false);
        pump (80);
    };

    click (input);
    EXPECT_EQ (s.focused(), &input) << "a click focuses the dial, so the keys reach it";
    EXPECT_FALSE (ringShown (&input)) << "but shows no ring";

    s.tab();
    EXPECT_EQ (s.focused(), &output);
    EXPECT_TRUE (ringShown (&output));

    // A click on the focused control takes its ring away; so does a click on the plate.
    click (output);
    EXPECT_EQ (s.focused(), &output);
    EXPECT_FALSE (ringShown (&output));
    s.tab();
    ASSERT_TRUE (ringShown (&s.panel->dials[2]));
    pointer.moveTo (s.panel->localPointToGlobal (s.panel->designRect ({ 1000, 100, 2, 2 }).getCentre()));
    pump (40);
    pointer.button (true);
    pump (40);
    pointer.button (false);
    pump (80);
    EXPECT_FALSE (ringShown (&s.panel->dials[2]));
}

TEST (Keyboard, SpaceOrEnterFlipsTheLimiterSwitch)
{
    ShownPanel s;
    for (int i = 0; i < 10; ++i)
        s.tab();
    ASSERT_EQ (s.focused(), &s.panel->limiterSwitch);
    ASSERT_EQ (s.plain (ids::limiterEnabled), 1.0f);

    s.press (KeyPress (KeyPress::spaceKey, {}, ' '));
    pump (50);
    EXPECT_EQ (s.plain (ids::limiterEnabled), 0.0f);
    s.press (KeyPress (KeyPress::returnKey));
    pump (50);
    EXPECT_EQ (s.plain (ids::limiterEnabled), 1.0f);
    EXPECT_TRUE (ringShown (&s.panel->limiterSwitch));
}

TEST (Keyboard, KeysStepVisiblyAndCtrlZUndoesFromAFocusedControl)
{
    ShownPanel s;
    s.tab();
    ASSERT_EQ (s.focused(), &s.panel->dials[0]);
    const auto before = s.values();

    // INPUT starts at 3.5 dB: 0.1 dB a press, a tenth with Shift, ten steps
    // a page (from between two steps, the first lands on a step).
    s.press (KeyPress (KeyPress::upKey));
    EXPECT_NEAR (s.plain (ids::in), 3.6f, 1.0e-4f);
    s.press (KeyPress (KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_NEAR (s.plain (ids::in), 3.61f, 1.0e-4f);
    s.press (KeyPress (KeyPress::pageDownKey));
    EXPECT_NEAR (s.plain (ids::in), 2.7f, 1.0e-4f);
    s.press (KeyPress (KeyPress::endKey));
    EXPECT_NEAR (s.plain (ids::in), 24.0f, 1.0e-4f);
    EXPECT_EQ (s.panel->dials[0].getTextFromValue (s.panel->dials[0].getValue()), "24.0 dB");

    // The undo keys reach the panel from the focused dial, a step at a time.
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    s.press (KeyPress ('z', ctrl, 0));
    EXPECT_NEAR (s.plain (ids::in), 2.7f, 1.0e-4f);
    s.press (KeyPress ('z', ctrl, 0));
    s.press (KeyPress ('z', ctrl, 0));
    s.press (KeyPress ('z', ctrl, 0));
    EXPECT_EQ (s.values(), before);
    s.press (KeyPress ('y', ctrl, 0));
    EXPECT_NEAR (s.plain (ids::in), 3.6f, 1.0e-4f);
    s.press (KeyPress ('z', ctrl.withFlags (juce::ModifierKeys::shiftModifier), 0));
    EXPECT_NEAR (s.plain (ids::in), 3.61f, 1.0e-4f);
    EXPECT_EQ (s.focused(), &s.panel->dials[0]);
}

TEST (Pointer, TwoQuickClicksOnASectionKeepItsAmountAndAPressOnACapMovesNothing)
{
    ShownPanel s;
    XTestPointer pointer;
    ASSERT_TRUE (pointer.isOpen());

    const auto clickAt = [&] (juce::Point<int> screen)
    {
        pointer.moveTo (screen);
        pump (40);
        pointer.button (true);
        pump (40);
        pointer.button (false);
    };

    // Two clicks 250 ms apart on BODY: off and on again, its amount kept.
    auto& body = s.panel->sectionDial (0);
    const auto knob = (body.getScreenPosition().toFloat() + body.knobRect.getCentre()).roundToInt();
    clickAt (knob);
    pump (170);   // the second press 250 ms after the first
    clickAt (knob);
    pump (300);
    EXPECT_FLOAT_EQ (s.plain (ids::weight), 0.62f);
    EXPECT_FLOAT_EQ (s.plain (ids::bodyEnabled), 1.0f);

    // A click on the threshold's cap, and one on its track far below it.
    auto& threshold = s.panel->faders[0];
    const auto proportion = (float) threshold.valueToProportionOfLength (threshold.getValue());
    const auto slotX = juce::roundToInt (0.46f * (float) threshold.getWidth());
    const auto cap = threshold.getScreenPosition() + juce::Point<int> (slotX, juce::roundToInt (capCentreY (threshold.travel, proportion)));
    clickAt (cap);
    pump (300);
    EXPECT_FLOAT_EQ (s.plain (ids::limiterThreshold), -22.31f);
    clickAt (threshold.getScreenPosition() + juce::Point<int> (slotX, juce::roundToInt (threshold.travel.getY() + 3.0f)));
    pump (300);
    EXPECT_FLOAT_EQ (s.plain (ids::limiterThreshold), -22.31f);
}

TEST (Pointer, AClickOnAReadoutOpensItForTypingWithCtrlOrAltItResetsTheControl)
{
    ShownPanel s;
    s.set (ids::weight, 0.62f);
    XTestPointer pointer;
    ASSERT_TRUE (pointer.isOpen());

    const auto clickReadout = [&] (juce::Label& readout, const char* modifierKey)
    {
        pointer.moveTo (readout.getScreenBounds().getCentre());
        pump (40);
        if (modifierKey != nullptr)
            pointer.key (modifierKey, true);
        pump (40);
        pointer.button (true);
        pump (40);
        pointer.button (false);
        pump (40);
        if (modifierKey != nullptr)
            pointer.key (modifierKey, false);
        pump (300);
    };

    struct Case { const char* what; juce::Label* readout; const char* id; float setting, reset; };
    for (const auto& c : { Case { "threshold", s.panel->faders[0].valueLabel.getComponent(), ids::limiterThreshold, -22.31f, -2.0f },
                           Case { "BODY", s.panel->sectionDial (0).valueLabel.getComponent(), ids::weight, 0.62f, 0.0f } })
    {
        ASSERT_NE (c.readout, nullptr) << c.what;
        auto* readout = c.readout;

        // A plain click opens it for typing and changes nothing.
        clickReadout (*readout, nullptr);
        EXPECT_TRUE (readout->isBeingEdited()) << c.what;
        EXPECT_FLOAT_EQ (s.plain (c.id), c.setting) << c.what;
        s.press (KeyPress (KeyPress::escapeKey));
        ASSERT_FALSE (readout->isBeingEdited()) << c.what;

        // Ctrl or Alt with the click: the reset, and no box.
        for (auto* key : { "Control_L", "Alt_L" })
        {
            s.set (c.id, c.setting);
            pump (100);
            clickReadout (*readout, key);
            EXPECT_FALSE (readout->isBeingEdited()) << c.what << " with " << key;
            EXPECT_FLOAT_EQ (s.plain (c.id), c.reset) << c.what << " with " << key;
        }
    }

    EXPECT_FLOAT_EQ (s.plain (ids::bodyEnabled), 1.0f) << "the reset leaves the section switched on";
}
