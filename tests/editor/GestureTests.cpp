// The panel under a user's hands: text typed into the value boxes, the other
// mouse buttons, the host's menu and the wheel over a readout, on every kind
// of control.
#include "PanelProbe.h"
#include "editor/ReadoutLabel.h"
#include "editor/TypedValue.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace velvet;
using namespace velvet::testing;
using juce::ModifierKeys;

// The framework's own step of its message loop (juce_events); a text editor
// posts its Enter and Escape to itself, so the tests deliver them with this.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
void deliverMessages()
{
    for (int i = 0; i < 50 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

/** One control of each kind the panel has, with a setting away from its
    default and the parameter behind it. */
struct ControlKind
{
    const char* name;
    const char* parameterId;
    float setting;
    juce::Slider& (*control) (PanelProbe&);
};

const ControlKind sliderKinds[] {
    { "INPUT (dB dial)", ids::in, -3.0f, [] (PanelProbe& p) -> juce::Slider& { return p.dials[0]; } },
    { "BODY (percent dial)", ids::weight, 0.5f, [] (PanelProbe& p) -> juce::Slider& { return p.sectionDial (0); } },
    { "threshold (dB fader)", ids::limiterThreshold, -22.31f, [] (PanelProbe& p) -> juce::Slider& { return p.faders[0]; } },
    { "release (ms fader)", ids::limiterRelease, 250.0f, [] (PanelProbe& p) -> juce::Slider& { return p.faders[1]; } },
};

juce::Label* readoutOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<ReadoutLabel*> (child))
            return label;
    return nullptr;
}

/** Types text into a control's value box and presses Enter, as a user does. */
void typeInto (juce::Slider& slider, const juce::String& text)
{
    auto* label = readoutOf (slider);
    ASSERT_NE (label, nullptr);
    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    deliverMessages();
    EXPECT_FALSE (label->isBeingEdited());
}

/** Mouse events aimed at one component, as the framework would deliver them. */
juce::MouseEvent eventFor (juce::Component& target, juce::Point<float> at, juce::Point<float> downAt,
                           ModifierKeys buttons, bool dragged = false, juce::Time time = juce::Time::getCurrentTime())
{
    return { juce::Desktop::getInstance().getMainMouseSource(), at, buttons,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, time, downAt, time, 1, dragged };
}

/** A press, a drag of 30 pixels up and right in steps, the release, and
    (unless it is the left button, whose double-click resets) a double-click. */
void pressDragRelease (juce::Component& target, ModifierKeys buttons)
{
    const auto from = target.getLocalBounds().getCentre().toFloat();
    target.mouseDown (eventFor (target, from, from, buttons));
    for (int i = 1; i <= 10; ++i)
        target.mouseDrag (eventFor (target, from.translated (3.0f * (float) i, -3.0f * (float) i), from, buttons, true));
    const auto to = from.translated (30.0f, -30.0f);
    target.mouseUp (eventFor (target, to, from, buttons, true));
    if (! buttons.isLeftButtonDown())
        target.mouseDoubleClick (eventFor (target, from, from, buttons));
}

/** A stand-in for the host's context: records what the panel asks for. */
struct HostContextDouble final : juce::AudioProcessorEditorHostContext
{
    struct Menu final : juce::HostProvidedContextMenu
    {
        explicit Menu (const HostContextDouble& c) : context (c) {}
        juce::PopupMenu getEquivalentPopupMenu() const override { return {}; }
        void showNativeMenu (juce::Point<int> pos) const override { context.shownAt.push_back (pos); }
        const HostContextDouble& context;
    };

    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter* p) const override
    {
        requested.push_back (p);
        return offersMenu ? std::make_unique<Menu> (*this) : nullptr;
    }

    bool offersMenu = true;
    mutable std::vector<const juce::AudioProcessorParameter*> requested;
    mutable std::vector<juce::Point<int>> shownAt;
};

/** Every parameter's plain value, to see that nothing moved. */
std::map<juce::String, float> allValues (PanelFixture& f)
{
    std::map<juce::String, float> values;
    for (auto* p : f.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}
} // namespace

TEST (TypedValue, NumbersWithOrWithoutTheUnitAnythingElseIsNoValue)
{
    struct Case { const char* text; const char* unit; std::optional<double> value; };
    for (auto c : { Case { "35", "%", 35.0 }, Case { " 35 % ", "%", 35.0 }, Case { "35%", "%", 35.0 },
                    Case { "-3.5 dB", "dB", -3.5 }, Case { "-3.5db", "dB", -3.5 }, Case { "+2", "dB", 2.0 },
                    Case { "3,5", "dB", 3.5 }, Case { ".5", "dB", 0.5 }, Case { "\xe2\x88\x92" "6", "dB", -6.0 },
                    Case { "", "%", std::nullopt }, Case { "   ", "%", std::nullopt }, Case { "abc", "%", std::nullopt },
                    Case { "12abc", "ms", std::nullopt }, Case { "35 %", "dB", std::nullopt }, Case { "%", "%", std::nullopt },
                    Case { "-", "dB", std::nullopt }, Case { ".", "dB", std::nullopt }, Case { "1.2.3", "dB", std::nullopt },
                    Case { "1,000.5", "ms", std::nullopt }, Case { "- 3", "dB", std::nullopt } })
    {
        const auto text = juce::String (juce::CharPointer_UTF8 (c.text));
        const auto parsed = parseTypedValue (text, c.unit);
        EXPECT_EQ (parsed.has_value(), c.value.has_value()) << "\"" << c.text << "\"";
        if (parsed && c.value)
        {
            EXPECT_DOUBLE_EQ (*parsed, *c.value) << "\"" << c.text << "\"";
        }
    }
}

TEST (ValueBox, TypedTextSetsANumberAndLeavesTheValueOtherwiseOnEveryKindOfControl)
{
    // What each text does, per kind: the value it leads to, or nothing when
    // the value must stay where it was.
    struct Row { const char* text; std::optional<float> input, body, threshold, release; };
    const std::optional<float> unchanged;
    const Row rows[] {
        { "abc",       unchanged, unchanged, unchanged, unchanged },
        { "",          unchanged, unchanged, unchanged, unchanged },
        { "   ",       unchanged, unchanged, unchanged, unchanged },
        { "4x",        unchanged, unchanged, unchanged, unchanged },
        { "6.5",       6.5f,      0.065f,    0.0f,      6.5f },
        { "-12.5",     -12.5f,    0.0f,      -12.5f,    1.0f },
        { "40",        24.0f,     0.4f,      0.0f,      40.0f },
        { "3,5",       3.5f,      0.035f,    0.0f,      3.5f },
        { "-3,5",      -3.5f,     0.0f,      -3.5f,     1.0f },
        { "999",       24.0f,     1.0f,      0.0f,      999.0f },
        { "-999",      -24.0f,    0.0f,      -30.0f,    1.0f },
    };
    // The same numbers followed by each control's own unit.
    const char* units[] { " dB", " %", " dB", " ms" };

    for (size_t k = 0; k < std::size (sliderKinds); ++k)
    {
        const auto& kind = sliderKinds[k];
        PanelFixture f;
        auto& parameter = f.parameter (kind.parameterId);

        for (const auto& row : rows)
        {
            for (bool withUnit : { false, true })
            {
                if (withUnit && juce::String (row.text).trim().isEmpty())
                    continue;   // a unit alone: below

                const std::optional<float> expected[] { row.input, row.body, row.threshold, row.release };
                f.set (kind.parameterId, kind.setting);
                const auto text = juce::String (row.text) + (withUnit ? units[k] : "");
                typeInto (kind.control (*f.panel), text);

                const auto want = parameter.getNormalisableRange().snapToLegalValue (expected[k].value_or (kind.setting));
                EXPECT_NEAR (f.plain (kind.parameterId), want, 1.0e-4f) << kind.name << " after \"" << text << "\"";
            }
        }
    }

    // A unit alone, or another control's unit, is no value either.
    PanelFixture f;
    for (size_t k = 0; k < std::size (sliderKinds); ++k)
    {
        const auto& kind = sliderKinds[k];
        for (const juce::String text : { juce::String (units[k]).trim(), juce::String ("5") + units[(k + 1) % 4] })
        {
            f.set (kind.parameterId, kind.setting);
            const auto before = f.plain (kind.parameterId);
            typeInto (kind.control (*f.panel), text);
            EXPECT_EQ (f.plain (kind.parameterId), before) << kind.name << " after \"" << text << "\"";
        }
    }
}

TEST (ValueBox, LeavingAnEditorWhoseTextWasNotChangedCommitsNothing)
{
    for (const auto& kind : sliderKinds)
    {
        PanelFixture f;
        f.set (kind.parameterId, kind.setting);
        const auto before = f.plain (kind.parameterId);

        auto& slider = kind.control (*f.panel);
        auto* label = readoutOf (slider);
        ASSERT_NE (label, nullptr);

        // Opened and left by a click elsewhere, by Enter and by Escape.
        label->showEditor();
        static_cast<juce::Component*> (label)->inputAttemptWhenModal();
        label->showEditor();
        label->getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        deliverMessages();
        label->showEditor();
        label->getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        deliverMessages();
        EXPECT_FALSE (label->isBeingEdited());
        EXPECT_EQ (f.plain (kind.parameterId), before) << kind.name;
    }
}

TEST (OtherButtons, PressDragAndReleaseWithAnyButtonButTheLeftChangeNoParameter)
{
    for (auto buttons : { ModifierKeys (ModifierKeys::rightButtonModifier), ModifierKeys (ModifierKeys::middleButtonModifier),
                          ModifierKeys (ModifierKeys::rightButtonModifier | ModifierKeys::shiftModifier) })
    {
        PanelFixture f;
        f.set (ids::in, 3.5f);
        f.set (ids::out, -2.0f);
        f.set (ids::weight, 0.4f);
        f.set (ids::limiterThreshold, -12.0f);
        auto& p = *f.panel;
        const auto before = allValues (f);

        std::vector<juce::Component*> targets { &p.limiterSwitch, &p.faders[0], &p.faders[1] };
        for (auto& dial : p.dials)
            targets.push_back (&dial);
        for (auto* slider : { static_cast<juce::Slider*> (&p.faders[0]), static_cast<juce::Slider*> (&p.dials[0]),
                              static_cast<juce::Slider*> (&p.sectionDial (2)) })
            targets.push_back (readoutOf (*slider));

        for (auto* target : targets)
        {
            ASSERT_NE (target, nullptr);
            pressDragRelease (*target, buttons);
            EXPECT_EQ (allValues (f), before) << target->getTitle() << " " << target->getName()
                                              << " with buttons " << buttons.getRawFlags();
            if (auto* label = dynamic_cast<juce::Label*> (target))
            {
                EXPECT_FALSE (label->isBeingEdited()) << "only the left button opens a value box";
            }
        }

        for (auto& motion : p.anim.dials)
            EXPECT_EQ (motion.pressGlow, 0.0f) << "no press shows";
    }

    // The left button still turns INPUT at once and the threshold fader.
    PanelFixture f;
    f.set (ids::in, 3.5f);
    pressDragRelease (f.panel->dials[0], ModifierKeys::leftButtonModifier);
    EXPECT_GT (f.plain (ids::in), 3.5f);
}

TEST (OtherButtons, ContextClickAsksTheHostForItsMenuAboutThatParameter)
{
    PanelFixture f;
    auto& p = *f.panel;
    HostContextDouble host;
    p.setHostContext (&host);

    struct Case { juce::Component* target; const char* parameterId; };
    std::vector<Case> cases { { &p.limiterSwitch, ids::limiterEnabled },
                              { &p.faders[0], ids::limiterThreshold }, { &p.faders[1], ids::limiterRelease },
                              { &p.dials[0], ids::in }, { &p.dials[1], ids::out } };
    for (int s = 0; s < layout::numSections; ++s)
        cases.push_back ({ &p.sectionDial (s), sectionTable[(size_t) s].amountId });
    // Over a readout, the menu is its control's.
    cases.push_back ({ readoutOf (p.dials[1]), ids::out });
    cases.push_back ({ readoutOf (p.sectionDial (4)), sectionTable[4].amountId });
    cases.push_back ({ readoutOf (p.faders[1]), ids::limiterRelease });

    for (const auto& c : cases)
    {
        ASSERT_NE (c.target, nullptr);
        host.requested.clear();
        host.shownAt.clear();
        const auto at = c.target->getLocalBounds().getCentre();
        const auto before = allValues (f);
        c.target->mouseDown (eventFor (*c.target, at.toFloat(), at.toFloat(), ModifierKeys::rightButtonModifier));
        c.target->mouseUp (eventFor (*c.target, at.toFloat(), at.toFloat(), ModifierKeys::rightButtonModifier));

        ASSERT_EQ (host.requested.size(), 1u) << c.parameterId;
        EXPECT_EQ (host.requested[0], &f.parameter (c.parameterId)) << c.parameterId;
        ASSERT_EQ (host.shownAt.size(), 1u) << c.parameterId;
        EXPECT_EQ (host.shownAt[0], p.getLocalPoint (c.target, at)) << c.parameterId << ": at the pointer, in the editor's coordinates";
        EXPECT_EQ (allValues (f), before) << c.parameterId;
    }

    // A host that offers no menu for a parameter, and no host context at all:
    // nothing happens.
    host.offersMenu = false;
    host.shownAt.clear();
    auto& threshold = p.faders[0];
    const auto centre = threshold.getLocalBounds().getCentre().toFloat();
    threshold.mouseDown (eventFor (threshold, centre, centre, ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (host.shownAt.empty());
    p.setHostContext (nullptr);
    threshold.mouseDown (eventFor (threshold, centre, centre, ModifierKeys::rightButtonModifier));
    threshold.mouseUp (eventFor (threshold, centre, centre, ModifierKeys::rightButtonModifier));
    EXPECT_FLOAT_EQ (f.plain (ids::limiterThreshold), -2.0f);
}

TEST (Wheel, OverAReadoutMovesItsControlByOneStepAsOverTheControl)
{
    // One notch of a wheel, as the framework reports it on Linux.
    juce::MouseWheelDetails notch {};
    notch.deltaY = 50.0f / 256.0f;

    for (const auto& kind : sliderKinds)
    {
        // Over the control itself, then over its readout, in two fresh panels.
        float moved[2] {};
        for (int overReadout = 0; overReadout < 2; ++overReadout)
        {
            PanelFixture f;
            f.set (kind.parameterId, kind.setting);
            const auto before = f.plain (kind.parameterId);
            auto& slider = kind.control (*f.panel);
            juce::Component* target = overReadout != 0 ? static_cast<juce::Component*> (readoutOf (slider)) : &slider;
            ASSERT_NE (target, nullptr);
            const auto at = target->getLocalBounds().getCentre().toFloat();
            target->mouseWheelMove (eventFor (*target, at, at, {}, false, juce::Time (1000)), notch);
            moved[overReadout] = f.plain (kind.parameterId) - before;
        }

        EXPECT_GT (moved[0], 0.0f) << kind.name;
        EXPECT_NEAR (moved[1], moved[0], 1.0e-4f) << kind.name << ": the readout passes the wheel to its control";
    }
}

//==============================================================================
// The panel's gestures, control kind by control kind: what a parameter holds
// after each, with and without the modifier keys.
namespace
{
/** The kinds of control, each set away from its default. */
enum class Kind { input, body, threshold, release, limiter };

struct Hand
{
    PanelFixture& f;
    Kind kind;

    juce::Component& control() const
    {
        auto& p = *f.panel;
        switch (kind)
        {
            case Kind::input:     return p.dials[0];
            case Kind::body:      return p.sectionDial (0);
            case Kind::threshold: return p.faders[0];
            case Kind::release:   return p.faders[1];
            case Kind::limiter:   return p.limiterSwitch;
        }
        return p.limiterSwitch;
    }

    juce::Slider* slider() const { return dynamic_cast<juce::Slider*> (&control()); }

    const char* parameterId() const
    {
        switch (kind)
        {
            case Kind::input:     return ids::in;
            case Kind::body:      return ids::weight;
            case Kind::threshold: return ids::limiterThreshold;
            case Kind::release:   return ids::limiterRelease;
            case Kind::limiter:   return ids::limiterEnabled;
        }
        return ids::in;
    }

    /** Where a user grabs it: a knob's centre, a fader's cap, the switch's middle. */
    juce::Point<float> grip() const
    {
        if (auto* fader = dynamic_cast<Fader*> (&control()))
            return capCentre (*fader, 0.0f);
        return control().getLocalBounds().getCentre().toFloat();
    }

    /** A point on a fader's cap: across runs from -1 (its top) to 1 (its bottom). */
    static juce::Point<float> capCentre (Fader& fader, float across)
    {
        const auto proportion = (float) fader.valueToProportionOfLength (fader.getValue());
        const auto capHeight = printed::faderCapHeight * (float) fader.getWidth();
        return { 0.46f * (float) fader.getWidth(), capCentreY (fader.travel, proportion) + 0.45f * across * capHeight };
    }

    /** The end of a fader's slot farthest from its cap. */
    juce::Point<float> farEndOfTrack() const
    {
        auto& fader = dynamic_cast<Fader&> (control());
        const auto high = fader.valueToProportionOfLength (fader.getValue()) > 0.5;
        return { 0.46f * (float) fader.getWidth(), high ? fader.travel.getBottom() - 2.0f : fader.travel.getY() + 2.0f };
    }

    juce::MouseEvent event (juce::Point<float> at, juce::Point<float> downAt, ModifierKeys mods, int clicks,
                            bool dragged, juce::Time time) const
    {
        auto& target = control();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods.withFlags (ModifierKeys::leftButtonModifier),
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, time, downAt, time, clicks, dragged };
    }

    /** One click; the second of two counts as a double-click, as the
        framework reports two clicks 250 ms apart. */
    void click (juce::Point<float> at, ModifierKeys mods = {}, int clicks = 1, juce::Time time = juce::Time (100000)) const
    {
        control().mouseDown (event (at, at, mods, clicks, false, time));
        control().mouseUp (event (at, at, mods, clicks, false, time));
        if (clicks > 1)
            control().mouseDoubleClick (event (at, at, mods, clicks, false, time));
    }

    /** One click on the control's value readout, as the framework delivers it there. */
    void clickReadout (ModifierKeys mods = {}, int clicks = 1, juce::Time time = juce::Time (100000)) const
    {
        auto* label = readout();
        ASSERT_NE (label, nullptr);
        const auto at = label->getLocalBounds().getCentre().toFloat();
        const juce::MouseEvent e { juce::Desktop::getInstance().getMainMouseSource(), at, mods.withFlags (ModifierKeys::leftButtonModifier),
                                   juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                   label, label, time, at, time, clicks, false };
        // As the framework calls them, through the component.
        auto& target = static_cast<juce::Component&> (*label);
        target.mouseDown (e);
        target.mouseUp (e);
        if (clicks > 1)
            target.mouseDoubleClick (e);
    }

    juce::Label* readout() const { return slider() != nullptr ? readoutOf (*slider()) : nullptr; }

    void twoClicks (juce::Point<float> at, ModifierKeys mods = {}) const
    {
        click (at, mods, 1, juce::Time (100000));
        click (at, mods, 2, juce::Time (100250));
    }

    /** A drag straight up by some pixels, in ten steps. */
    void dragUp (float pixels, ModifierKeys mods = {}) const
    {
        const auto from = grip();
        control().mouseDown (event (from, from, mods, 1, false, juce::Time (100000)));
        for (int i = 1; i <= 10; ++i)
            control().mouseDrag (event (from.translated (0.0f, -pixels * (float) i / 10.0f), from, mods, 1, true, juce::Time (100000 + i)));
        control().mouseUp (event (from.translated (0.0f, -pixels), from, mods, 1, true, juce::Time (100020)));
    }

    /** The control's position across its travel, 0..1. */
    double proportion() const { return slider()->valueToProportionOfLength (slider()->getValue()); }

    /** How far a pointer moves to take a control across its travel. */
    double pixelsForTravel() const
    {
        if (auto* fader = dynamic_cast<Fader*> (&control()))
            return std::round (fader->travel.getHeight());
        return 250.0;   // the framework's rotary drag
    }
};

const ModifierKeys none, shift (ModifierKeys::shiftModifier), alt (ModifierKeys::altModifier),
                   ctrl (ModifierKeys::ctrlModifier);

/** The panel with each control set away from its default and the limiter on. */
struct GestureFixture : PanelFixture
{
    GestureFixture()
    {
        set (ids::in, -3.0f);
        set (ids::weight, 0.5f);
        set (ids::limiterEnabled, 1.0f);
        set (ids::limiterThreshold, -10.0f);
        set (ids::limiterRelease, 250.0f);
        panel->settle();
    }
};

const char* nameOf (Kind k)
{
    const char* names[] { "INPUT", "BODY", "threshold", "release", "limiter switch" };
    return names[(int) k];
}
} // namespace

TEST (Gestures, ClicksResetsAndDoubleClicksOnEveryKindOfControl)
{
    enum class Gesture { click, twoClicks, clickOnTrack, pressAcrossTheCap, clickOnReadout, twoClicksOnReadout };
    const char* gestureNames[] { "click", "two clicks 250 ms apart", "click on the track", "press across the cap",
                                 "click on the readout", "two clicks on the readout" };
    // What the parameter holds after the gesture, and BODY's switch after it
    // (it starts on). Settings: INPUT -3 dB, BODY 50 %, threshold -10 dB,
    // release 250 ms, limiter on; defaults 0 dB, 0 %, -2 dB, 100 ms, off.
    // (Whether a click opens a readout for typing needs a window: the
    // keyboard tests click readouts on the X display.)
    struct Row { Kind kind; Gesture gesture; ModifierKeys mods; float value; float bodyOn; };
    const Row rows[] {
        { Kind::input,     Gesture::click,     none,  -3.0f,   1.0f },
        { Kind::input,     Gesture::twoClicks, none,   0.0f,   1.0f },
        { Kind::input,     Gesture::click,     alt,    0.0f,   1.0f },
        { Kind::input,     Gesture::click,     ctrl,   0.0f,   1.0f },
        { Kind::input,     Gesture::click,     shift, -3.0f,   1.0f },
        // A readout: a plain click leaves the value (it opens the readout for
        // typing); Alt or Ctrl resets its control as on the control itself.
        { Kind::input,     Gesture::clickOnReadout,     none,  -3.0f,  1.0f },
        { Kind::input,     Gesture::clickOnReadout,     alt,    0.0f,  1.0f },
        { Kind::input,     Gesture::clickOnReadout,     ctrl,   0.0f,  1.0f },
        { Kind::input,     Gesture::twoClicksOnReadout, alt,    0.0f,  1.0f },
        // A section's knob: a click switches, two quick clicks switch twice
        // and keep the amount; Alt or Ctrl resets the amount and leaves the switch.
        { Kind::body,      Gesture::click,     none,   0.5f,   0.0f },
        { Kind::body,      Gesture::twoClicks, none,   0.5f,   1.0f },
        { Kind::body,      Gesture::click,     shift,  0.5f,   0.0f },
        { Kind::body,      Gesture::click,     alt,    0.0f,   1.0f },
        { Kind::body,      Gesture::click,     ctrl,   0.0f,   1.0f },
        { Kind::body,      Gesture::twoClicks, alt,    0.0f,   1.0f },
        { Kind::body,      Gesture::clickOnReadout,     none,   0.5f,  1.0f },
        { Kind::body,      Gesture::clickOnReadout,     alt,    0.0f,  1.0f },
        { Kind::body,      Gesture::clickOnReadout,     ctrl,   0.0f,  1.0f },
        { Kind::body,      Gesture::twoClicksOnReadout, ctrl,   0.0f,  1.0f },
        // A fader: a press grabs the cap where it is; a click on the track does not jump.
        { Kind::threshold, Gesture::click,             none,  -10.0f, 1.0f },
        { Kind::threshold, Gesture::pressAcrossTheCap, none,  -10.0f, 1.0f },
        { Kind::threshold, Gesture::clickOnTrack,      none,  -10.0f, 1.0f },
        { Kind::threshold, Gesture::twoClicks,         none,   -2.0f, 1.0f },
        { Kind::threshold, Gesture::click,             alt,    -2.0f, 1.0f },
        { Kind::threshold, Gesture::click,             ctrl,   -2.0f, 1.0f },
        { Kind::threshold, Gesture::clickOnReadout,    none,  -10.0f, 1.0f },
        { Kind::threshold, Gesture::clickOnReadout,    alt,    -2.0f, 1.0f },
        { Kind::threshold, Gesture::clickOnReadout,    ctrl,   -2.0f, 1.0f },
        { Kind::release,   Gesture::click,             none,  250.0f, 1.0f },
        { Kind::release,   Gesture::pressAcrossTheCap, none,  250.0f, 1.0f },
        { Kind::release,   Gesture::clickOnTrack,      none,  250.0f, 1.0f },
        { Kind::release,   Gesture::twoClicks,         none,  100.0f, 1.0f },
        { Kind::release,   Gesture::click,             alt,   100.0f, 1.0f },
        { Kind::release,   Gesture::click,             ctrl,  100.0f, 1.0f },
        { Kind::release,   Gesture::clickOnReadout,    none,  250.0f, 1.0f },
        { Kind::release,   Gesture::clickOnReadout,    alt,   100.0f, 1.0f },
        { Kind::release,   Gesture::clickOnReadout,    ctrl,  100.0f, 1.0f },
        // The switch: a click flips it, Alt or Ctrl sets its default.
        { Kind::limiter,   Gesture::click,     none,   0.0f,   1.0f },
        { Kind::limiter,   Gesture::twoClicks, none,   1.0f,   1.0f },
        { Kind::limiter,   Gesture::click,     alt,    0.0f,   1.0f },
        { Kind::limiter,   Gesture::click,     ctrl,   0.0f,   1.0f },
    };

    for (const auto& row : rows)
    {
        GestureFixture f;
        const Hand hand { f, row.kind };
        const auto name = juce::String (nameOf (row.kind)) + ", " + gestureNames[(int) row.gesture]
                        + " with modifiers " + juce::String (row.mods.getRawFlags());

        switch (row.gesture)
        {
            case Gesture::click:        hand.click (hand.grip(), row.mods); break;
            case Gesture::twoClicks:    hand.twoClicks (hand.grip(), row.mods); break;
            case Gesture::clickOnTrack: hand.click (hand.farEndOfTrack(), row.mods); break;
            case Gesture::clickOnReadout: hand.clickReadout (row.mods); break;
            case Gesture::twoClicksOnReadout:
                hand.clickReadout (row.mods, 1, juce::Time (100000));
                hand.clickReadout (row.mods, 2, juce::Time (100250));
                break;
            case Gesture::pressAcrossTheCap:
                for (auto across : { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f })
                    hand.click (Hand::capCentre (dynamic_cast<Fader&> (hand.control()), across), row.mods);
                break;
        }

        EXPECT_NEAR (f.plain (hand.parameterId()), row.value, 1.0e-4f) << name;
        EXPECT_EQ (f.plain (ids::bodyEnabled), row.bodyOn) << name;
    }
}

TEST (Gestures, DragsFollowThePointerAndShiftMakesThemTenTimesFiner)
{
    // A drag of 20 pixels up: the value moves by 20 pixels' share of the
    // travel (250 pixels turn a knob across its range; a fader's cap follows
    // the pointer), a tenth of that with Shift held from the press or
    // pressed during the drag. On a section's knob the drag neither switches
    // the section nor jumps at its 4-pixel threshold.
    for (auto kind : { Kind::input, Kind::body, Kind::threshold, Kind::release })
    {
        for (auto mods : { none, shift })
        {
            GestureFixture f;
            const Hand hand { f, kind };
            const auto before = hand.proportion();
            hand.dragUp (20.0f, mods);

            const auto expected = 20.0 / hand.pixelsForTravel() * (mods.isShiftDown() ? 0.1 : 1.0);
            EXPECT_NEAR (hand.proportion() - before, expected, 0.02 * expected + 2.0e-4)
                << nameOf (kind) << (mods.isShiftDown() ? " with Shift" : "");
            EXPECT_EQ (f.plain (ids::bodyEnabled), 1.0f) << nameOf (kind);
        }
    }

    // Shift pressed halfway: the first 10 pixels at full speed, the rest at a tenth.
    GestureFixture f;
    const Hand hand { f, Kind::input };
    auto& input = hand.control();
    const auto from = hand.grip();
    const auto before = hand.proportion();
    input.mouseDown (hand.event (from, from, none, 1, false, juce::Time (1000)));
    input.mouseDrag (hand.event (from.translated (0.0f, -10.0f), from, none, 1, true, juce::Time (1001)));
    input.mouseDrag (hand.event (from.translated (0.0f, -20.0f), from, shift, 1, true, juce::Time (1002)));
    input.mouseDrag (hand.event (from.translated (0.0f, -30.0f), from, shift, 1, true, juce::Time (1003)));
    input.mouseUp (hand.event (from.translated (0.0f, -30.0f), from, shift, 1, true, juce::Time (1004)));
    EXPECT_NEAR (hand.proportion() - before, (10.0 + 2.0) / 250.0, 1.0e-4);
}

TEST (Gestures, ShiftTakesATenthOfAWheelNotch)
{
    juce::MouseWheelDetails notch {};
    notch.deltaY = 50.0f / 256.0f;

    for (auto kind : { Kind::input, Kind::body, Kind::threshold, Kind::release })
    {
        double moved[2] {};
        for (int fine = 0; fine < 2; ++fine)
        {
            GestureFixture f;
            const Hand hand { f, kind };
            const auto before = hand.proportion();
            const auto at = hand.grip();
            hand.control().mouseWheelMove (eventFor (hand.control(), at, at, fine != 0 ? shift : none, false, juce::Time (5000)), notch);
            moved[fine] = hand.proportion() - before;
        }
        EXPECT_GT (moved[0], 0.0) << nameOf (kind);
        EXPECT_NEAR (moved[1], 0.1 * moved[0], 0.01 * moved[0] + 1.0e-3) << nameOf (kind);
    }
}

TEST (Gestures, KeysStepByWhatTheReadoutShows)
{
    using juce::KeyPress;
    const KeyPress up (KeyPress::upKey), down (KeyPress::downKey), right (KeyPress::rightKey), left (KeyPress::leftKey),
                   shiftUp (KeyPress::upKey, shift, 0), shiftDown (KeyPress::downKey, shift, 0),
                   pageUp (KeyPress::pageUpKey), pageDown (KeyPress::pageDownKey),
                   home (KeyPress::homeKey), end (KeyPress::endKey), ctrlUp (KeyPress::upKey, ctrl, 0);

    // From a setting, the value after one key. INPUT and the threshold step
    // by 0.1 dB, an amount by 1 %, the release by a hundredth of its travel
    // (at least 1 ms); Shift takes a tenth, Page ten steps, Home and End the
    // ends. A value between steps first lands on the next step.
    struct Row { Kind kind; float from; KeyPress key; float to; };
    const Row rows[] {
        { Kind::input,     -3.0f,   up,         -2.9f },
        { Kind::input,     -3.0f,   right,      -2.9f },
        { Kind::input,     -3.0f,   down,       -3.1f },
        { Kind::input,     -3.0f,   left,       -3.1f },
        { Kind::input,     -3.0f,   shiftUp,    -2.99f },
        { Kind::input,     -3.0f,   shiftDown,  -3.01f },
        { Kind::input,     -3.0f,   pageUp,     -2.0f },
        { Kind::input,     -3.0f,   pageDown,   -4.0f },
        { Kind::input,     -3.0f,   home,      -24.0f },
        { Kind::input,     -3.0f,   end,        24.0f },
        { Kind::input,     -3.456f, up,         -3.4f },
        { Kind::input,     -3.456f, down,       -3.5f },
        { Kind::input,     23.95f,  up,         24.0f },
        { Kind::input,     24.0f,   pageUp,     24.0f },
        { Kind::input,     -3.0f,   ctrlUp,     -3.0f },
        { Kind::body,      0.5f,    up,          0.51f },
        { Kind::body,      0.5f,    shiftUp,     0.501f },
        { Kind::body,      0.5f,    pageDown,    0.4f },
        { Kind::body,      0.5f,    home,        0.0f },
        { Kind::body,      0.5f,    end,         1.0f },
        { Kind::body,      0.0f,    down,        0.0f },
        { Kind::threshold, -10.0f,  up,         -9.9f },
        { Kind::threshold, -10.0f,  shiftDown, -10.01f },
        { Kind::threshold, -10.0f,  pageUp,     -9.0f },
        { Kind::threshold, -10.0f,  home,      -30.0f },
        { Kind::threshold, -10.0f,  end,         0.0f },
        { Kind::release,   100.0f,  up,        103.0f },
        { Kind::release,   100.0f,  down,       97.0f },
        { Kind::release,   100.0f,  pageUp,    173.0f },
        { Kind::release,     1.0f,  up,          2.0f },
        { Kind::release,     1.0f,  shiftUp,     2.0f },
        { Kind::release,   100.0f,  home,        1.0f },
        { Kind::release,   100.0f,  end,      1000.0f },
    };

    for (const auto& row : rows)
    {
        GestureFixture f;
        const Hand hand { f, row.kind };
        f.set (hand.parameterId(), row.from);
        auto* control = hand.slider();
        const auto isStep = ! row.key.getModifiers().isCtrlDown();
        EXPECT_EQ (control->keyPressed (row.key), isStep) << nameOf (row.kind) << " " << row.key.getTextDescription();
        EXPECT_NEAR (f.plain (hand.parameterId()), row.to, 1.0e-4f) << nameOf (row.kind) << " from " << row.from
                                                                      << ", " << row.key.getTextDescription();
    }

    // A press of an arrow is one host gesture.
    GestureFixture f;
    GestureCounter gestures (f.parameter (ids::in));
    f.panel->dials[0].keyPressed (up);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

//==============================================================================
namespace
{
const juce::KeyPress undoKey ('z', ModifierKeys::ctrlModifier, 0), redoKey ('z', ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, 0),
                     redoKeyY ('y', ModifierKeys::ctrlModifier, 0);
}

TEST (Undo, EachGestureIsOneStepUndoneAndRedoneInTurn)
{
    GestureFixture f;
    auto& p = *f.panel;

    // Five gestures: a drag of INPUT, a value typed into the threshold, an
    // Alt+click reset of BODY, a click that switches TAPE off, a click on the
    // limiter switch; then the values after each, the settings first.
    std::vector<std::map<juce::String, float>> after { allValues (f) };
    Hand { f, Kind::input }.dragUp (25.0f);
    after.push_back (allValues (f));
    typeInto (p.faders[0], "-14.5");
    after.push_back (allValues (f));
    Hand { f, Kind::body }.click (Hand { f, Kind::body }.grip(), alt);
    after.push_back (allValues (f));
    const auto tape = p.sectionDial (1).getLocalBounds().getCentre().toFloat();
    p.sectionDial (1).mouseDown (eventFor (p.sectionDial (1), tape, tape, ModifierKeys::leftButtonModifier));
    p.sectionDial (1).mouseUp (eventFor (p.sectionDial (1), tape, tape, ModifierKeys::leftButtonModifier));
    after.push_back (allValues (f));
    Hand { f, Kind::limiter }.click (Hand { f, Kind::limiter }.grip());
    after.push_back (allValues (f));

    for (size_t i = 1; i < after.size(); ++i)
        ASSERT_NE (after[i], after[i - 1]) << "gesture " << i << " changed something";
    EXPECT_FLOAT_EQ (after[2].at (ids::limiterThreshold), -14.5f);
    EXPECT_FLOAT_EQ (after[3].at (ids::weight), 0.0f);
    EXPECT_FLOAT_EQ (after[4].at (ids::tapeEnabled), 0.0f);

    // Ctrl+Z takes one gesture back at a time, to the settings and no further.
    for (size_t i = after.size() - 1; i > 0; --i)
    {
        EXPECT_TRUE (p.keyPressed (undoKey));
        EXPECT_EQ (allValues (f), after[i - 1]) << "undo back to before gesture " << i;
    }
    EXPECT_TRUE (p.keyPressed (undoKey)) << "the key is the panel's even with nothing left";
    EXPECT_EQ (allValues (f), after[0]);

    // Ctrl+Shift+Z and Ctrl+Y redo them in order.
    for (size_t i = 1; i < after.size(); ++i)
    {
        EXPECT_TRUE (p.keyPressed (i % 2 == 0 ? redoKey : redoKeyY));
        EXPECT_EQ (allValues (f), after[i]) << "redo of gesture " << i;
    }

    // The controls show what undo set.
    p.keyPressed (undoKey);
    p.keyPressed (undoKey);
    EXPECT_TRUE (p.limiterSwitch.getToggleState());
    EXPECT_FLOAT_EQ (f.plain (ids::tapeEnabled), 1.0f);
    EXPECT_NEAR (p.faders[0].getValue(), -14.5, 1.0e-4);
}

TEST (Undo, ChangesFromTheHostAreNoStepsAndUndoReachesTheHostAsAGesture)
{
    GestureFixture f;
    auto& p = *f.panel;

    // Automation and a preset: nothing to undo.
    f.set (ids::out, 4.0f);
    f.set (ids::weight, 0.7f);
    f.processor.setCurrentProgram (0);
    const auto fromHost = allValues (f);
    p.keyPressed (undoKey);
    EXPECT_EQ (allValues (f), fromHost);
    EXPECT_FALSE (p.panelUndo.canUndo());

    // A step on the panel, then automation of another parameter: undo takes
    // back the panel's step and leaves the host's change.
    f.set (ids::in, -3.0f);
    Hand { f, Kind::input }.dragUp (25.0f);
    const auto dragged = f.plain (ids::in);
    ASSERT_GT (dragged, -3.0f);
    f.set (ids::out, -6.0f);
    f.set (ids::limiterThreshold, -20.0f);

    GestureCounter gestures (f.parameter (ids::in));
    p.keyPressed (undoKey);
    EXPECT_NEAR (f.plain (ids::in), -3.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (f.plain (ids::out), -6.0f);
    EXPECT_FLOAT_EQ (f.plain (ids::limiterThreshold), -20.0f);
    EXPECT_EQ (gestures.begins, 1) << "the host records the undo as a gesture";
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_FALSE (p.panelUndo.canUndo()) << "the undo itself is no new step";

    p.keyPressed (redoKey);
    EXPECT_FLOAT_EQ (f.plain (ids::in), dragged);
    EXPECT_FALSE (p.panelUndo.canRedo());

    // A press that moves nothing, and garbage typed into a readout, are no steps.
    Hand { f, Kind::threshold }.click (Hand { f, Kind::threshold }.grip());
    typeInto (p.faders[0], "abc");
    p.keyPressed (undoKey);
    EXPECT_NEAR (f.plain (ids::in), -3.0f, 1.0e-4f) << "undo went straight to the drag";

    // Other keys with Ctrl are not the panel's.
    EXPECT_FALSE (p.keyPressed (juce::KeyPress ('x', ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (p.keyPressed (juce::KeyPress ('z', {}, 'z')));
}
