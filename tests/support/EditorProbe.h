#pragma once

#include "dsp/AnalysisReader.h"
#include "editor/ZarelEditor.h"
#include "plugin/VelvetPress.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include <vector>

namespace velvet::testing
{
/** The editor with its clock and its repaints in the test's hands: ticks are
    driven with chosen times, every rectangle a tick repaints is recorded, and
    the panel counts as showing without a window. It reads its own record and
    gain reduction, which the test writes as the audio thread would. */
class EditorProbe : public ZarelEditor
{
public:
    static constexpr double tickMs = 1000.0 / 60.0;

    EditorProbe (VelvetPress& processor, std::atomic<float>& gr, AnalysisRecord& record)
        : ZarelEditor ({ processor, processor.parameterTree, &gr, &record })
    {
        anim.lastTickMs = now;
    }

    /** One timer tick, tickMs after the previous one; returns what it repainted. */
    std::vector<juce::Rectangle<int>> step (double ms = tickMs)
    {
        repainted.clear();
        now += ms;
        tick (now);
        return repainted;
    }

    /** Ticks for a while; returns the number of rectangles repainted. */
    size_t run (double seconds, const std::function<void()>& beforeEachTick = {})
    {
        size_t count = 0;
        for (double t = 0.0; t < seconds * 1000.0 - 1.0e-6; t += tickMs)
        {
            if (beforeEachTick)
                beforeEachTick();
            count += step().size();
        }
        return count;
    }

    void repaintArea (juce::Rectangle<int> area) override { repainted.push_back (area); }
    bool panelIsShowing() const override { return showing; }

    juce::Rectangle<int> design (layout::DesignRect r) const { return designRect (r); }
    Dial& dial (int index) { return dials[(size_t) index]; }
    Dial& section (int index) { return sectionDial (index); }
    DialMotion& motion (int section) { return sectionMotion (section); }
    Fader& fader (int index) { return faders[(size_t) index]; }
    LimiterSwitch& limiter() { return limiterSwitch; }
    juce::Rectangle<int> plate (int section) const { return plateRects[(size_t) section]; }
    juce::Rectangle<int> meter() const { return meterRect; }
    juce::Rectangle<int> limiterPanel() const { return limiterPanelRect; }
    const AnalysisReader::History& copiedHistory() const { return history; }
    juce::Colour backdropPixel (int x, int y) const { return scaledBackdrop.getPixelAt (x, y); }

    using ZarelEditor::anim;

    double now = 100000.0;
    bool showing = true;
    std::vector<juce::Rectangle<int>> repainted;
};

/** A processor and a probe editor over a record the test feeds. */
struct EditorFixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    VelvetPress processor;
    std::atomic<float> gainReduction { 0.0f };
    AnalysisRecord record;
    std::unique_ptr<EditorProbe> editor = std::make_unique<EditorProbe> (processor, gainReduction, record);

    ~EditorFixture() { editor.reset(); }

    void setParameter (const char* id, float plainValue)
    {
        auto* parameter = processor.parameterTree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    /** What the analysis publishes for one chunk of music: a beat-shaped level,
        a waveform in the history, bands, and the host position. */
    void publishMusic (double seconds, float bpm = 120.0f)
    {
        const auto beat = std::fmod (seconds * bpm / 60.0, 1.0);
        const auto envelope = (float) std::exp (-5.0 * beat);
        auto written = record.historyWriteCount.load();

        for (int i = 0; i < 40; ++i, ++written)
        {
            const auto t = (double) written / 11025.0;
            record.historyRing[(size_t) written % 256] = (float) ((0.3 + 0.5 * envelope) * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                                                                  + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 1500.0 * t));
        }

        record.historyWriteCount = written;
        record.level = 0.15f + 0.35f * envelope;
        record.lowBand = 0.1f + 0.3f * envelope;
        record.midBand = 0.08f + 0.05f * envelope;
        record.highBand = 0.02f + 0.04f * envelope;
        record.hostBpm = bpm;
        record.hostBeatPhase = (float) beat;
        record.updateCounter.fetch_add (1);
    }
};

inline bool contains (const std::vector<juce::Rectangle<int>>& rects, juce::Rectangle<int> r)
{
    return std::find (rects.begin(), rects.end(), r) != rects.end();
}
} // namespace velvet::testing
