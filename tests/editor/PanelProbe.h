#pragma once

#include "editor/ZarelEditor.h"
#include "plugin/VelvetPress.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace velvet::testing
{
/** The panel with its insides in reach of the tests. It has no window, so
    the timer never ticks and nothing moves unless the test moves it. */
class PanelProbe : public ZarelEditor
{
public:
    PanelProbe (VelvetPress& p, std::atomic<float>& gr, AnalysisRecord& record)
        : ZarelEditor ({ p, p.parameterTree, &gr, &record }) {}

    using ZarelEditor::anim;
    using ZarelEditor::backdrop;
    using ZarelEditor::cardBack;
    using ZarelEditor::cardFace;
    using ZarelEditor::designRect;
    using ZarelEditor::dials;
    using ZarelEditor::faders;
    using ZarelEditor::lampLit;
    using ZarelEditor::lampUnlit;
    using ZarelEditor::meterLedUnlit;
    using ZarelEditor::meterLedLit;
    using ZarelEditor::meterLedRed;
    using ZarelEditor::lampRed;
    using ZarelEditor::limiterPanelRect;
    using ZarelEditor::limiterSwitch;
    using ZarelEditor::meterLedLitScaled;
    using ZarelEditor::meterLedRedScaled;
    using ZarelEditor::meterLedUnlitScaled;
    using ZarelEditor::meterRect;
    using ZarelEditor::metalLook;
    using ZarelEditor::panelUndo;
    using ZarelEditor::paleSunFrames;
    using ZarelEditor::plateRects;
    using ZarelEditor::platePieces;
    using ZarelEditor::reelPieces;
    using ZarelEditor::scaledBackdrop;
    using ZarelEditor::sectionDial;
    using ZarelEditor::sectionMotion;
    using ZarelEditor::spriteSheet;
    using ZarelEditor::sunFrames;
    using ZarelEditor::sunspotMask;

    /** Settles every smoothed value where the timer would take it, without ticking. */
    void settle()
    {
        anim.limiter.onAmount = limiterSwitch.getToggleState() ? 1.0f : 0.0f;

        for (size_t i = 0; i < faders.size(); ++i)
            anim.limiter.faderValues[i] = (float) faders[i].getValue();

        for (size_t i = 0; i < dials.size(); ++i)
        {
            auto& dial = dials[i];
            auto& motion = anim.dials[i];
            motion.proportionSmoothed = (float) dial.valueToProportionOfLength (dial.getValue());
            motion.valueSmoothed = (float) dial.getValue();
            motion.pressGlow = 0.0f;

            if (dial.enableParameter != nullptr)
                motion.enableAmount = dial.enableParameter->getValue();
        }
    }

    juce::Image snapshot() { return createComponentSnapshot (getLocalBounds(), true, 1.0f); }
    /** The corner resize grip (a framework component the panel draws). */
    juce::Component* cornerResizer() const { return resizableCorner.get(); }
    const SizedPictures& sizedPictures() const { return sized; }
};

/** JUCE's GUI side, set up once for the whole test program so that the
    image cache keeps the decoded pictures from one panel to the next, as it
    does in a host. */
struct GuiEnvironment final : ::testing::Environment
{
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

/** Counts the host gestures on one parameter. */
struct GestureCounter final : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0;
};

/** A processor and its panel at the initial size. */
struct PanelFixture
{
    VelvetPress processor;
    std::atomic<float> gainReduction { 0.0f };
    AnalysisRecord record;
    std::unique_ptr<PanelProbe> panel = std::make_unique<PanelProbe> (processor, gainReduction, record);

    ~PanelFixture() { panel.reset(); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameterTree.getParameter (id); }
    float plain (const char* id) { return processor.parameterTree.getRawParameterValue (id)->load(); }

    void set (const char* id, float plainValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }
};
} // namespace velvet::testing
