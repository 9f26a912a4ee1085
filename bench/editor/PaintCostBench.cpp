// Paint cost of the panel with every display busy, rendered in software
// without a window (the same renderer the Linux build paints with).
#include "support/EditorProbe.h"

#include <benchmark/benchmark.h>

using namespace velvet;
using namespace velvet::testing;

namespace
{
/** A panel at a given size with every section on and music playing. */
struct BusyPanel : EditorFixture
{
    double musicClock = 0.0;

    explicit BusyPanel (int width)
    {
        editor->setSize (width, width / 3);
        for (auto id : { ids::weight, ids::heat, ids::air, ids::punch, ids::ignite })
            setParameter (id, 0.7f);
        setParameter (ids::limiterEnabled, 1.0f);
        play (1.0);
    }

    /** One tick of music; returns the rectangles it repainted. */
    std::vector<juce::Rectangle<int>> tick()
    {
        musicClock += EditorProbe::tickMs / 1000.0;
        publishMusic (musicClock);
        gainReduction = 0.12f + 0.1f * (float) std::sin (musicClock * 5.0);
        return editor->step();
    }

    void play (double seconds)
    {
        for (double t = 0.0; t < seconds; t += EditorProbe::tickMs / 1000.0)
            tick();
    }

    /** Paints the given areas of the panel (with its controls) into a frame buffer. */
    void paintAreas (juce::Image& frame, const juce::RectangleList<int>& areas)
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (areas);
        editor->paintEntireComponent (g, true);
    }
};

void wholePanel (benchmark::State& state)
{
    BusyPanel panel ((int) state.range (0));
    juce::Image frame (juce::Image::ARGB, panel.editor->getWidth(), panel.editor->getHeight(), true);
    const juce::RectangleList<int> all (panel.editor->getLocalBounds());

    for (auto _ : state)
    {
        panel.tick();
        panel.paintAreas (frame, all);
    }

    state.SetLabel (std::to_string (panel.editor->getWidth()) + " x " + std::to_string (panel.editor->getHeight()));
}

void typicalTick (benchmark::State& state)
{
    BusyPanel panel ((int) state.range (0));
    juce::Image frame (juce::Image::ARGB, panel.editor->getWidth(), panel.editor->getHeight(), true);
    double rectangles = 0.0, pixels = 0.0, ticks = 0.0;

    for (auto _ : state)
    {
        // What the window system would do with the tick's repaints: merge them
        // into one region and paint it.
        const auto repaints = panel.tick();
        juce::RectangleList<int> dirty;
        for (auto r : repaints)
            dirty.add (r);

        panel.paintAreas (frame, dirty);
        rectangles += (double) repaints.size();
        for (auto r : dirty)
            pixels += (double) r.getWidth() * r.getHeight();
        ticks += 1.0;
    }

    state.counters["rects_per_tick"] = rectangles / ticks;
    state.counters["dirty_pixel_share"] = pixels / ticks / (panel.editor->getWidth() * panel.editor->getHeight());
    state.SetLabel (std::to_string (panel.editor->getWidth()) + " x " + std::to_string (panel.editor->getHeight()));
}

/** A panel left alone with no audio at all: every section on at half its
    amount, nothing playing. Only the displays that move by themselves (the
    SHEEN sun and the DENSITY particles) repaint, and only where they are. */
struct IdlePanel : EditorFixture
{
    explicit IdlePanel (int width)
    {
        editor->setSize (width, width / 3);
        for (auto id : { ids::weight, ids::heat, ids::air, ids::punch, ids::ignite })
            setParameter (id, 0.5f);

        // Settle every smoothed value and let the pictures follow the size.
        for (int i = 0; i < 120; ++i)
            editor->step();
    }
};

/** How the resting sun and sphere are repainted: as the panel does now
    (every other tick, only the pixels they cover), or as it did before, for
    comparison in the same run: whole plates every other tick (the previous
    release), whole plates on every tick (the one before). */
enum class Resting { asNow, wholePlates, wholePlatesEveryTick };

void idle (benchmark::State& state, Resting resting)
{
    IdlePanel panel ((int) state.range (0));
    juce::Image frame (juce::Image::ARGB, panel.editor->getWidth(), panel.editor->getHeight(), true);
    double rectangles = 0.0, pixels = 0.0, ticks = 0.0;

    for (auto _ : state)
    {
        if (resting == Resting::wholePlatesEveryTick)
            panel.editor->anim.driftStepHeld = false;

        const auto repaints = panel.editor->step();
        juce::RectangleList<int> dirty;
        for (auto r : repaints)
        {
            // A repaint inside a moving display's plate stood for the whole plate.
            if (resting != Resting::asNow)
                for (auto section : { sheenDisplay, densityDisplay })
                    if (panel.editor->plate (section).contains (r))
                        r = panel.editor->plate (section);

            dirty.add (r);
        }

        juce::Graphics g (frame);
        g.reduceClipRegion (dirty);
        panel.editor->paintEntireComponent (g, true);

        rectangles += (double) repaints.size();
        for (auto r : dirty)
            pixels += (double) r.getWidth() * r.getHeight();
        ticks += 1.0;
    }

    state.counters["rects_per_tick"] = rectangles / ticks;
    state.counters["dirty_pixel_share"] = pixels / ticks / (panel.editor->getWidth() * panel.editor->getHeight());
    state.SetLabel (std::to_string (panel.editor->getWidth()) + " x " + std::to_string (panel.editor->getHeight()));
}

void idleTick (benchmark::State& state) { idle (state, Resting::asNow); }
void idleTickWholePlates (benchmark::State& state) { idle (state, Resting::wholePlates); }
void idleTickWholePlatesEveryTick (benchmark::State& state) { idle (state, Resting::wholePlatesEveryTick); }

void tickOnly (benchmark::State& state)
{
    BusyPanel panel (1200);
    for (auto _ : state)
        benchmark::DoNotOptimize (panel.tick().size());
}
} // namespace

BENCHMARK (wholePanel)->Arg (1200)->Arg (1920)->Unit (benchmark::kMillisecond);
BENCHMARK (typicalTick)->Arg (1200)->Arg (1920)->Unit (benchmark::kMillisecond);
BENCHMARK (idleTick)->Arg (1200)->Arg (1920)->Unit (benchmark::kMillisecond);
BENCHMARK (idleTickWholePlates)->Arg (1200)->Arg (1920)->Unit (benchmark::kMillisecond);
BENCHMARK (idleTickWholePlatesEveryTick)->Arg (1200)->Arg (1920)->Unit (benchmark::kMillisecond);
BENCHMARK (tickOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
