#include "support/EditorProbe.h"

#include <gtest/gtest.h>
#include <iostream>
#include <set>

using namespace velvet;
using namespace velvet::testing;

namespace
{
class EditorTick : public ::testing::Test, protected EditorFixture
{
protected:
    EditorProbe& ed = *editor;

    /** Every rectangle the next ticks repaint, gathered while an action runs each tick. */
    std::vector<juce::Rectangle<int>> repaintsOver (double seconds, const std::function<void()>& each = {})
    {
        std::vector<juce::Rectangle<int>> all;
        for (double t = 0.0; t < seconds * 1000.0 - 1.0e-6; t += EditorProbe::tickMs)
        {
            if (each)
                each();
            const auto r = ed.step();
            all.insert (all.end(), r.begin(), r.end());
        }
        return all;
    }

    static std::string describe (juce::Rectangle<int> r) { return r.toString().toStdString(); }
};
} // namespace

TEST_F (EditorTick, AnIdlePanelWithSilentAudioStopsRepainting)
{
    ed.run (1.0);
    EXPECT_EQ (ed.run (1.5), 0u) << "nothing moves, nothing is repainted";
    EXPECT_EQ (record.editorVisible.load(), 1);
}

TEST_F (EditorTick, AtRestOnlyWhereTheSunAndTheParticlesLieIsRepaintedAndTheFrameStaysWhole)
{
    // Sizes and amounts that take the sun from the small film and the large
    // one, and the sphere from small to large; the sun upright and turned.
    struct Case { int width; float amount, sunTurned; };
    for (auto c : { Case { 820, 0.2f, 0.0f }, Case { 1200, 0.5f, 0.7f }, Case { 1920, 0.5f, 2.3f }, Case { 1920, 1.0f, 0.4f } })
    {
        const auto name = juce::String (c.width) + " wide at " + juce::String (c.amount);
        ed.setSize (c.width, c.width / 3);
        setParameter (ids::air, c.amount);
        setParameter (ids::ignite, c.amount);
        ed.anim.sunRotation = c.sunTurned;
        // The card at rest and the badge lamp dark: they repaint on their own schedule.
        ed.anim.cardStartMs = ed.now;
        ed.anim.nextBlinkMs = ed.now + 1.0e9;
        ed.run (1.0);

        // A frame painted whole, then kept up to date the way a window is:
        // each tick paints only what it repainted.
        const auto paintWhole = [&]
        {
            juce::Image image (juce::Image::ARGB, ed.getWidth(), ed.getHeight(), true);
            juce::Graphics g (image);
            ed.paintEntireComponent (g, true);
            return image;
        };
        auto frame = paintWhole();
        double restingPixels = 0.0;
        int restingSteps = 0;

        // Music for a moment, then silence until the displays are at rest.
        double t = 0.0;
        for (int tick = 0; tick < 240; ++tick)
        {
            if (tick < 30)
                publishMusic (t += EditorProbe::tickMs / 1000.0);

            const auto repaints = ed.step();
            juce::RectangleList<int> dirty;
            for (auto r : repaints)
                dirty.add (r);

            if (! dirty.isEmpty())
            {
                juce::Graphics g (frame);
                g.reduceClipRegion (dirty);
                ed.paintEntireComponent (g, true);
            }

            if (tick >= 180 && ! dirty.isEmpty())
            {
                ++restingSteps;
                for (auto r : dirty)
                {
                    restingPixels += r.getWidth() * r.getHeight();
                    EXPECT_TRUE (ed.plate (sheenDisplay).contains (r) || ed.plate (densityDisplay).contains (r))
                        << name << ": at rest only inside the two plates, not " << describe (r);
                }
            }
        }

        const auto whole = paintWhole();
        int differing = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                differing += whole.getPixelAt (x, y) != frame.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << name << ": the frame kept up tick by tick is the frame painted whole";

        // At rest the two step together on every other tick, repainting
        // well under the two plates.
        EXPECT_NEAR (restingSteps, 30, 1) << name;
        const auto plates = (double) (ed.plate (sheenDisplay).getWidth() * ed.plate (sheenDisplay).getHeight()
                                      + ed.plate (densityDisplay).getWidth() * ed.plate (densityDisplay).getHeight());
        EXPECT_LT (restingPixels / restingSteps, 0.85 * plates) << name;
        std::cout << "[ resting  ] " << name << ": " << juce::roundToInt (100.0 * restingPixels / restingSteps / plates)
                  << " % of the two plates repainted a step" << std::endl;
    }
}

TEST_F (EditorTick, AHiddenEditorOnlyClearsItsFlag)
{
    ed.step();
    ASSERT_EQ (record.editorVisible.load(), 1);

    ed.showing = false;
    record.clipFlag = 1;
    publishMusic (0.0);
    const auto before = ed.anim.levelSmoothed;

    EXPECT_TRUE (ed.step().empty());
    EXPECT_EQ (record.editorVisible.load(), 0);
    EXPECT_EQ (record.clipFlag.load(), 1) << "the clip event waits for the panel";
    EXPECT_EQ (ed.anim.levelSmoothed, before);

    ed.showing = true;
    ed.step();
    EXPECT_EQ (record.editorVisible.load(), 1);
    EXPECT_EQ (record.clipFlag.load(), 0);
    EXPECT_GT (ed.anim.levelSmoothed, 0.0f);
}

TEST_F (EditorTick, ALongStallMovesTheAnimationBy50Ms)
{
    ed.step();
    const auto phase = ed.anim.beatPhase;
    ed.step (2000.0);
    EXPECT_NEAR (ed.anim.beatPhase, phase + 0.9f * 0.05f, 1e-5f);
}

TEST_F (EditorTick, TurningASectionOffFadesItsColumnOverHalfASecond)
{
    const auto column = ed.design (layout::sectionColumns[tapeDisplay]);
    ed.run (0.5);
    ASSERT_EQ (ed.motion (tapeDisplay).enableAmount, 1.0f);

    setParameter (ids::tapeEnabled, 0.0f);

    std::vector<float> amounts;
    auto ticksRepaintingColumn = 0;
    for (int i = 0; i < 40; ++i)
    {
        const auto r = ed.step();
        amounts.push_back (ed.motion (tapeDisplay).enableAmount);
        ticksRepaintingColumn += contains (r, column) ? 1 : 0;
        for (auto rect : r)
            EXPECT_EQ (rect, column) << "tick " << i << " repainted " << describe (rect);
    }

    // 75 ms time constant: e^(-t / 75 ms) left after t, nothing after half a second.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR (amounts[i], std::exp (-(double) (i + 1) * EditorProbe::tickMs / 75.0), 0.003) << "tick " << i;
    const auto settled = (size_t) (std::find (amounts.begin(), amounts.end(), 0.0f) - amounts.begin());
    EXPECT_GE (settled * EditorProbe::tickMs, 400.0);
    EXPECT_LE (settled * EditorProbe::tickMs, 520.0);
    EXPECT_EQ (ticksRepaintingColumn, (int) settled + 1);

    setParameter (ids::tapeEnabled, 1.0f);
    ed.run (0.6);
    EXPECT_EQ (ed.motion (tapeDisplay).enableAmount, 1.0f) << "automation back on fades it in the same way";
}

TEST_F (EditorTick, EachStepRepaintsOnlyItsOwnRectangles)
{
    ed.run (0.5);

    struct Case
    {
        const char* what;
        std::function<void()> once;
        std::function<void()> eachTick;
        std::function<std::vector<juce::Rectangle<int>>()> allowed;   // a repaint lies inside one of these
        std::function<juce::Rectangle<int>()> expected;
    };

    const auto set = [] (std::initializer_list<juce::Rectangle<int>> rects) { return std::vector<juce::Rectangle<int>> (rects); };

    const std::vector<Case> cases {
        { "clip event", [&] { record.clipFlag = 1; }, {},
          [&] { return set ({ ed.design (layout::clipLamp) }); }, [&] { return ed.design (layout::clipLamp); } },
        { "gain reduction", [&] { gainReduction = 0.3f; }, {},
          [&] { return set ({ ed.meter() }); }, [&] { return ed.meter(); } },
        { "mid-heavy onset lights the badge", [&] { record.midBand = 0.3f; record.lowBand = 0.0f; record.highBand = 0.01f; record.updateCounter++; }, {},
          [&] { return set ({ ed.design (layout::badge) }); }, [&] { return ed.design (layout::badge); } },
        { "limiter switched on", [&] { setParameter (ids::limiterEnabled, 1.0f); }, {},
          // The attachment's toggle goes through clicked(), which flashes the rocker.
          [&] { return set ({ ed.limiterPanel(), ed.limiter().getBounds() }); }, [&] { return ed.limiterPanel(); } },
        { "threshold moved", [&] { setParameter (ids::limiterThreshold, -12.0f); }, {},
          [&] { return set ({ ed.fader (0).getBounds() }); }, [&] { return ed.fader (0).getBounds(); } },
        { "input gain moved", [&] { setParameter (ids::in, 6.0f); }, {},
          [&] { return set ({ ed.dial (0).getBounds() }); }, [&] { return ed.dial (0).getBounds(); } },
        { "body amount moved", [&] { setParameter (ids::weight, 0.6f); }, {},
          [&] { return set ({ ed.plate (bodyDisplay), ed.section (bodyDisplay).getBounds() }); },
          [&] { return ed.plate (bodyDisplay); } },
        { "sheen turning", [&] { setParameter (ids::air, 0.5f); }, {},
          [&] { return set ({ ed.plate (sheenDisplay), ed.section (sheenDisplay).getBounds() }); },
          [&] { return ed.plate (sheenDisplay); } },
        { "music on the scope and the reels", {}, [&] { record.level = 0.3f; record.updateCounter++; },
          [&] { return set ({ ed.plate (attackDisplay), ed.plate (tapeDisplay) }); },
          [&] { return ed.plate (attackDisplay); } },
    };

    for (const auto& c : cases)
    {
        // Keep the card at rest and the badge lamp from blinking meanwhile:
        // both would repaint on their own schedule.
        ed.anim.cardStartMs = ed.now;
        ed.anim.nextBlinkMs = ed.now + 1.0e9;

        if (c.once)
            c.once();

        const auto repaints = repaintsOver (0.3, c.eachTick);
        const auto allowed = c.allowed();
        EXPECT_TRUE (contains (repaints, c.expected())) << c.what;

        // (The resting sun repaints only the part of its plate it covers.)
        for (auto r : repaints)
            EXPECT_TRUE (std::any_of (allowed.begin(), allowed.end(), [r] (auto a) { return a.contains (r); }))
                << c.what << " also repainted " << describe (r);

        // Settle again before the next case: undo what it changed.
        record.clipFlag = 0;
        gainReduction = 0.0f;
        record.level = record.midBand = record.lowBand = record.highBand = 0.0f;
        setParameter (ids::limiterEnabled, 0.0f);
        setParameter (ids::limiterThreshold, limiterThresholdSpec.defaultValue);
        setParameter (ids::in, 0.0f);
        setParameter (ids::weight, 0.0f);
        setParameter (ids::air, 0.0f);
        ed.run (2.0);
        const auto leftover = repaintsOver (0.2);
        ASSERT_TRUE (leftover.empty()) << "settled after " << c.what << ": " << describe (leftover.front());
    }
}

TEST_F (EditorTick, MusicRepaintsOnlyTheMovingDisplays)
{
    for (auto id : { ids::weight, ids::heat, ids::air, ids::punch, ids::ignite })
        setParameter (id, 0.6f);
    setParameter (ids::limiterEnabled, 1.0f);
    ed.run (1.0);

    double t = 0.0;
    std::set<std::string> seen;
    const auto repaints = repaintsOver (2.0, [&] {
        publishMusic (t += EditorProbe::tickMs / 1000.0);
        gainReduction = 0.1f + 0.1f * std::sin ((float) t * 6.0f);
    });

    for (auto r : repaints)
        seen.insert (describe (r));

    std::set<std::string> allowed;
    for (int s = 0; s < numSectionDisplays; ++s)
        allowed.insert (describe (ed.plate (s)));
    for (auto r : { ed.meter(), ed.design (layout::badge), ed.design (layout::clipLamp), ed.design (layout::cardArea) })
        allowed.insert (describe (r));

    for (const auto& r : seen)
        EXPECT_EQ (allowed.count (r), 1u) << "unexpected repaint " << r;

    for (int s = 0; s < numSectionDisplays; ++s)
        EXPECT_EQ (seen.count (describe (ed.plate (s))), 1u) << "display " << s << " moves with the music";

    EXPECT_LE ((double) repaints.size() / 120.0, 7.0) << "per tick";
}
