// Construction and layout: design-space mapping, control bounds, resize
// limits, value boxes and their text, attachments and teardown.
#include "PanelProbe.h"

#include <gtest/gtest.h>

using namespace velvet;
using namespace velvet::testing;
using juce::Rectangle;

TEST (PanelLayout, DesignRectangleMapsEachValueOnItsOwn)
{
    // The whole-canvas case shows that design space measures 2048 by 683. At a width of 1024 the
    // horizontal scale is one half, so the last case's x of 3 and width of 3 both become 1.5 and
    // then 2. Rounding the left and right edges instead would give 2 and 3, a width of 1.
    struct Case { layout::DesignRect design; int w, h; Rectangle<int> expected; const char* what; };
    for (auto c : { Case { layout::dialRows[0].bounds, 1200, 400, { 55, 261, 52, 61 }, "INPUT" },
                    Case { layout::dialRows[2].bounds, 1200, 400, { 236, 238, 93, 88 }, "BODY" },
                    Case { layout::limiterSwitch, 1200, 400, { 1108, 119, 35, 18 }, "limiter switch" },
                    Case { layout::meter, 1200, 400, { 1109, 148, 36, 165 }, "meter" },
                    Case { { 0, 0, 2048, 683 }, 1920, 640, { 0, 0, 1920, 640 }, "whole canvas" },
                    Case { { 3, 0, 3, 10 }, 1024, 683, { 2, 0, 2, 10 }, "size rounded on its own, halves to even" } })
        EXPECT_EQ (layout::designRect (c.design, c.w, c.h), c.expected) << c.what;

    // The LED size comes from the meter's rectangle in pixels, not in design units, so the meter
    // has to be mapped first.
    EXPECT_EQ (layout::meterLedSize ({ 1109, 148, 36, 165 }), Rectangle<int> (25, 19));
}

TEST (PanelLayout, ControlsSitInTheirDesignRectanglesAtTheInitialSize)
{
    PanelFixture f;
    auto& p = *f.panel;
    // The pixel numbers below hold at this size alone, so a different initial size stops the test
    // here instead of failing line after line.
    ASSERT_EQ (p.getBounds(), Rectangle<int> (0, 0, 1200, 400));

    EXPECT_EQ (p.dials[0].getBounds(), Rectangle<int> (55, 261, 52, 61));
    EXPECT_EQ (p.dials[2].getBounds(), Rectangle<int> (236, 238, 93, 88));
    EXPECT_EQ (p.limiterSwitch.getBounds(), Rectangle<int> (1108, 119, 35, 18));
    EXPECT_EQ (p.meterRect, Rectangle<int> (1109, 148, 36, 165));
    EXPECT_EQ (p.meterLedUnlitScaled.getBounds(), Rectangle<int> (25, 19));
    EXPECT_EQ (p.meterLedRedScaled.getBounds(), Rectangle<int> (25, 19));

    for (size_t i = 0; i < p.dials.size(); ++i)
    {
        const auto knob = p.designRect (layout::dialRows[i].knob);
        // A dial keeps its knob rectangle relative to its own top left corner, while designRect
        // answers in panel coordinates, hence the subtraction.
        EXPECT_EQ (p.dials[i].knobRect, (knob - p.dials[i].getPosition()).toFloat()) << layout::dialRows[i].title;
        EXPECT_EQ (p.dials[i].getTitle(), layout::dialRows[i].title);
    }

    for (size_t i = 0; i < p.plateRects.size(); ++i)
        EXPECT_EQ (p.plateRects[i], p.designRect (layout::sectionPlates[i])) << i;

    EXPECT_EQ (p.limiterPanelRect, p.designRect (layout::limiterPanel));
    for (size_t i = 0; i < p.faders.size(); ++i)
    {
        // The mouse finds a fader in its own rectangle; the fader reaches a
        // little higher only to draw the focus ring round a cap at the top.
        const auto own = p.designRect (layout::faders[i]);
        // mouseArea is local to the fader, so adding the fader's position brings it back to panel
        // coordinates for the comparison.
        EXPECT_EQ (p.faders[i].mouseArea + p.faders[i].getPosition(), own) << i;
        EXPECT_TRUE (p.faders[i].getBounds().contains (own)) << i;
        EXPECT_EQ (p.faders[i].getBottom(), own.getBottom()) << i;
        EXPECT_LE (own.getY() - p.faders[i].getY(), 10) << i;
    }
    EXPECT_EQ (p.scaledBackdrop.getBounds(), p.getLocalBounds());
}

TEST (PanelLayout, ResizingKeepsThreeToOneWithinLimits)
{
    PanelFixture f;
    auto& p = *f.panel;
    auto* constrainer = p.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (p.isResizable());
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 3.0);

    struct Case { Rectangle<int> asked, expected; };
    for (auto c : { Case { { 0, 0, 5000, 2000 }, { 0, 0, 1920, 640 } },
                    Case { { 0, 0, 100, 30 }, { 0, 0, 820, 273 } },
                    Case { { 0, 0, 1500, 500 }, { 0, 0, 1500, 500 } } })
    {
        // The four flags say which edges are being dragged: top, left, bottom, right. Here it is
        // the bottom right corner, so the top left stays at 0, 0. Asking for 100 by 30 gives the
        // minimum width of 820, and 820 / 3 = 273.3 makes the height 273.
        constrainer->setBoundsForComponent (&p, c.asked, false, false, true, true);
        EXPECT_EQ (p.getBounds(), c.expected) << c.asked.toString();
        // The backdrop and the meter are laid out again within the call, so they can be compared
        // without running the message loop.
        EXPECT_EQ (p.scaledBackdrop.getBounds(), p.getLocalBounds());
        EXPECT_EQ (p.meterRect, p.designRect (layout::meter));
    }
}

TEST (PanelLayout, SectionValueBoxesAreEngravedAndScaleWithTheWindow)
{
    PanelFixture f;
    auto& p = *f.panel;

    // These are panel heights, with the width three times as large. The first equals the initial
    // size, so that pass checks the layout made at construction, and the second checks one made by
    // a real resize.
    for (int size : { 400, 640 })
    {
        p.setSize (size * 3, size);

        for (int i = 0; i < layout::numSections; ++i)
        {
            // valueLabel doesn't own the label and can turn null when the slider drops it, so it
            // is fetched again after the resize and checked before use.
            auto* label = p.sectionDial (i).valueLabel.getComponent();
            ASSERT_NE (label, nullptr);
            EXPECT_TRUE ((bool) label->getProperties()["zarel-percent"]);
            // The font height follows the panel height: 14.8 at 400 and 23.68 at 640.
            EXPECT_NEAR (label->getFont().getHeight(), (float) size * 0.037f, 1.0e-3f);
            EXPECT_TRUE (label->getFont().isBold());
        }
    }

    for (int i : { 0, 1 })
    {
        auto* label = p.dials[(size_t) i].valueLabel.getComponent();
        ASSERT_NE (label, nullptr);
        // A property set to false would fail here too, because contains asks whether it exists,
        // not what it holds.
        EXPECT_FALSE (label->getProperties().contains ("zarel-percent")) << "INPUT and OUTPUT keep the framework's look";
    }
}

TEST (PanelLayout, ValueBoxesShowAndAcceptTheirUnits)
{
    PanelFixture f;
    auto& p = *f.panel;
    f.set (ids::weight, 0.35f);
    f.set (ids::in, -3.0f);

    EXPECT_EQ (p.dials[2].getTextFromValue (p.dials[2].getValue()), "35 %");
    EXPECT_EQ (p.dials[0].getTextFromValue (p.dials[0].getValue()), "-3.0 dB");
    EXPECT_EQ (p.dials[2].valueLabel->getText(), "35 %");
    EXPECT_EQ (p.dials[0].valueLabel->getText(), "-3.0 dB");

    // Typing into the boxes, as a user would.
    p.dials[3].valueLabel->setText ("35", juce::sendNotificationSync);
    // The synchronous notification carries the text through the slider to the parameter before
    // setText returns. A bare 35 is read as a percentage, so the parameter gets 0.35.
    EXPECT_NEAR (f.plain (ids::heat), 0.35f, 1.0e-6f);
    p.dials[1].valueLabel->setText ("-6.5", juce::sendNotificationSync);
    EXPECT_NEAR (f.plain (ids::out), -6.5f, 1.0e-6f);
    // The box rewrites the typed number in its own format, adding the unit that was left out.
    EXPECT_EQ (p.dials[1].valueLabel->getText(), "-6.5 dB");
}

TEST (PanelLayout, ControlsFollowTheParametersBothWays)
{
    PanelFixture f;
    auto& p = *f.panel;

    f.set (ids::punch, 0.8f);
    f.set (ids::limiterThreshold, -12.0f);
    f.set (ids::limiterEnabled, 1.0f);
    EXPECT_NEAR (p.dials[5].getValue(), 0.8, 1.0e-6);
    EXPECT_NEAR (p.faders[0].getValue(), -12.0, 1.0e-6);
    EXPECT_TRUE (p.limiterSwitch.getToggleState());

    // Without a notification the slider would move but its attachment would not hear of it, and
    // the parameter would keep its old value.
    p.faders[1].setValue (400.0, juce::sendNotificationSync);
    EXPECT_NEAR (f.plain (ids::limiterRelease), 400.0f, 1.0f);
    p.dials[6].setValue (0.25, juce::sendNotificationSync);
    EXPECT_NEAR (f.plain (ids::ignite), 0.25f, 1.0e-6f);
}

TEST (PanelLayout, ConstructionStartsFromTheParameters)
{
    PanelFixture f;
    f.set (ids::air, 0.6f);
    f.set (ids::sheenEnabled, 0.0f);
    f.set (ids::limiterEnabled, 1.0f);
    f.set (ids::limiterThreshold, -10.0f);

    // This second panel is built after the parameters were set, while the fixture's own is still
    // open. It has seen no change arrive and no time pass, so the smoothed values below must start
    // at their targets instead of gliding there.
    PanelProbe p (f.processor, f.gainReduction, f.record);
    EXPECT_FLOAT_EQ (p.sectionMotion (2).valueSmoothed, 0.6f);
    EXPECT_FLOAT_EQ (p.sectionMotion (2).enableAmount, 0.0f);
    // Section 0 was not switched off above, so it shows that the enable state is read per section.
    EXPECT_FLOAT_EQ (p.sectionMotion (0).enableAmount, 1.0f);
    EXPECT_FLOAT_EQ (p.sectionMotion (2).proportionSmoothed, 0.6f);
    EXPECT_FLOAT_EQ (p.anim.limiter.onAmount, 1.0f);
    EXPECT_FLOAT_EQ (p.anim.limiter.faderValues[0], -10.0f);
    EXPECT_EQ (p.sectionDial (2).getTooltip(), "Drag to adjust. Click or press Space to switch this section on or off.");
    EXPECT_EQ (p.limiterSwitch.getTooltip(), "Enable or bypass the limiter");
    EXPECT_EQ (p.faders[1].getTooltip(), "Release (the limiter's own release control)");
    EXPECT_EQ (p.faders[0].getTitle(), "Threshold");
    EXPECT_EQ (p.limiterSwitch.getButtonText(), "Limiter");
    EXPECT_TRUE (p.dials[0].getTooltip().isEmpty());
    for (auto& dial : p.dials)
        EXPECT_TRUE (dial.getWantsKeyboardFocus()) << "Space and the arrows need a focused dial";
}

TEST (PanelLayout, ClosingClearsTheVisibleFlagAndLeavesTheProcessorWorking)
{
    PanelFixture f;
    // Raised by hand, so that the zero read after the reset can come only from the panel's
    // teardown.
    f.record.editorVisible = 1;
    f.panel.reset();
    EXPECT_EQ (f.record.editorVisible.load(), 0);

    // A second panel on the same processor, as a host reopening the editor.
    f.panel = std::make_unique<PanelProbe> (f.processor, f.gainReduction, f.record);
    f.set (ids::weight, 0.5f);
    EXPECT_NEAR (f.panel->dials[2].getValue(), 0.5, 1.0e-6);
    f.panel.reset();

    juce::AudioBuffer<float> buffer (2, 256);
    // A new AudioBuffer doesn't initialise its samples, so it is silenced before the processor
    // reads it.
    buffer.clear();
    juce::MidiBuffer midi;
    // Nothing is asserted about the output: the processor just has to get through prepare, one
    // block of the prepared size and release after both panels are gone.
    f.processor.prepareToPlay (44100.0, 256);
    f.processor.processBlock (buffer, midi);
    f.processor.releaseResources();
}
