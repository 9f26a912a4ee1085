#pragma once

#include "dsp/AnalysisRecord.h"
#include "editor/AnimationState.h"
#include "editor/EditorLink.h"
#include "editor/Dial.h"
#include "editor/Fader.h"
#include "editor/LimiterSwitch.h"
#include "editor/MetalLook.h"
#include "editor/PanelLayout.h"
#include "editor/PanelUndo.h"
#include "editor/SizedPictures.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <memory>

/** The plug-in's panel: a photograph of the front plate with seven dials, the
    limiter's switch and faders, a gain-reduction meter, lamps, five animated
    section displays and a playing card. Everything runs on the message thread;
    it writes the record's editorVisible and takes the held gain reduction. */
class ZarelEditor : public juce::AudioProcessorEditor,
                    private juce::Timer
{
public:
    /** Everything the link points to belongs to the processor, which outlives
        the editor; the timer takes the held gain reduction (see dsp/HeldPeak.h). */
    explicit ZarelEditor (const velvet::EditorLink& link);
    ~ZarelEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** A click on a section's name switches the section, as a click on its knob does. */
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    /** Tab visits the controls left to right across the plate (PanelFocusOrder). */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    /** Tab with the focus on the plate itself enters the controls at either
        end; Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y undo and redo (PanelUndo), from
        the plate or from a control. */
    bool keyPressed (const juce::KeyPress&) override;

    // The panel's controls and look, by the names the editor has always used.
    using MetalLook = velvet::MetalLook;
    using Dial = velvet::Dial;
    using Fader = velvet::Fader;
    using LimiterSwitch = velvet::LimiterSwitch;

protected:
    //==============================================================================
    // Members are protected so that tests can reach them through a subclass.

    /** The window rectangle of a design rectangle at the current size. */
    juce::Rectangle<int> designRect (velvet::layout::DesignRect r) const noexcept
    {
        return velvet::layout::designRect (r, getWidth(), getHeight());
    }

    /** The section index 0..4 (panel order) of dial index 2..6. */
    Dial& sectionDial (int section) noexcept { return dials[(size_t) (section + velvet::layout::firstSectionDial)]; }
    /** The moving values of section 0..4's dial. */
    velvet::DialMotion& sectionMotion (int section) noexcept { return anim.dials[(size_t) (section + velvet::layout::firstSectionDial)]; }

    /** The section 0..4 whose printed name lies under a point, or -1. */
    int sectionNameAt (juce::Point<int>) const noexcept;

    void loadPictures();
    /** Scales every picture to the size it is drawn at in this window size. */
    void prepareSizedPictures();
    void setUpDials (juce::AudioProcessorValueTreeState&);
    void setUpLimiter (juce::AudioProcessorValueTreeState&);
    void paintBadge (juce::Graphics&);
    void paintClipLamp (juce::Graphics&);
    void paintLimiterPanel (juce::Graphics&);
    void paintSectionVeils (juce::Graphics&);
    void paintSectionNames (juce::Graphics&);
    void paintMeter (juce::Graphics&);

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    MetalLook metalLook;
    std::array<Dial, velvet::layout::numDials> dials;
    std::array<std::unique_ptr<SliderAttachment>, velvet::layout::numDials> dialAttachments;
    std::array<std::unique_ptr<juce::ParameterAttachment>, velvet::layout::numSections> enableAttachments;

    // Pictures, prepared once in the constructor; the *Scaled ones follow the window.
    juce::Image backdrop, scaledBackdrop, spriteSheet, knobImage;
    juce::Image lampUnlit, lampLit, lampRed;
    juce::Image meterLedUnlit, meterLedLit, meterLedRed;
    juce::Image meterLedUnlitScaled, meterLedLitScaled, meterLedRedScaled;
    juce::Image cardFace, cardBack, sunspotMask;
    std::array<juce::Image, 36> sunFrames, paleSunFrames;
    std::array<juce::Image, velvet::layout::numSections> platePieces;
    std::array<juce::Image, 2> reelPieces;
    juce::Image cardPicture;   // the card face trimmed, at full resolution

    /** Every picture paint draws, scaled in resized to its drawn size. */
    velvet::SizedPictures sized;

    /** While the window is resized on screen, resized only stretches the
        backdrop (quick enough to follow the pointer, so that the window never
        shows an unpainted area) and the other pictures are drawn from their
        previous sizes; the careful scaling of every picture waits until the
        size has held still this long (the timer does it). */
    static constexpr double pictureScalingDelayMs = 150.0;
    /** The tick time of the last resize on screen whose careful scaling is
        still to come, or below 0 when every picture fits the window. */
    double picturesStaleSinceMs = -1.0;
    /** Scales the backdrop and every sized picture carefully to the window. */
    void scalePicturesToWindow();
    /** The window whose background was last set to the plate's colour
        (its peer's id; 0: none yet), so that a growing window shows plate,
        never white, before the panel paints. */
    juce::uint32 plateColouredWindow = 0;

    std::array<juce::Rectangle<int>, velvet::layout::numSections> plateRects;
    juce::Rectangle<int> meterRect, limiterPanelRect;

    std::atomic<float>* gainReduction = nullptr;
    velvet::AnalysisRecord* published = nullptr;
    std::array<float, 256> history {};
    int lastCounter = 0;
    double lastDataMs = -1000.0;

    //==============================================================================
    // ANIMATION (timer, repaint policy, section displays, card).
    // Owned by the animation side: editor/AnimationState.h, AnimationTimer.cpp,
    // SectionDisplays.cpp and CardAnimation.cpp. Member declarations for the
    // animation go inside this block only. Every moving value, the controls'
    // included, lives in anim; the controls hold pointers into it.

    velvet::AnimationState anim;

    void timerCallback() override;
    /** One tick of the animation at a time in ms of getMillisecondCounterHiRes. */
    void tick (double nowMs);
    /** Every repaint the timer issues goes through here; tests override it to
        record the rectangles. */
    virtual void repaintArea (juce::Rectangle<int> area);
    /** Whether the panel is on screen; tests that render without a window override it. */
    virtual bool panelIsShowing() const { return isShowing(); }
    /** The controls' steps of a tick: limiter switch, faders and dials. */
    void advanceControls (const velvet::TickFactors&);
    /** Where the SHEEN sun and the DENSITY particles are drawn now (empty for
        the other displays): at rest only these parts of their plates change. */
    std::array<juce::Rectangle<int>, velvet::numSectionDisplays> driftAreas();
    /** What a drift area is worked out from: the plate, the amount, the
        angle it turns by and the highs or the beat's swell. */
    struct DriftAreaKey
    {
        juce::Rectangle<int> plate;
        float amount = -1.0f, angle = 0.0f, swell = 0.0f;
        bool operator== (const DriftAreaKey& o) const noexcept
        {
            return plate == o.plate && amount == o.amount && angle == o.angle && swell == o.swell;
        }
    };
    /** The sun's and the sphere's areas as last worked out. */
    std::array<std::pair<DriftAreaKey, juce::Rectangle<int>>, 2> knownDriftAreas;
    /** The smoothed switch and amount of each section display, in panel order. */
    std::array<velvet::SectionMotion, velvet::numSectionDisplays> sectionDisplayMotion() const noexcept;
    /** The five section displays, each clipped to its plate. */
    void paintSectionDisplays (juce::Graphics&);
    /** The playing card, clipped to the card area. */
    void paintCard (juce::Graphics&);

    // END OF ANIMATION
    //==============================================================================

    LimiterSwitch limiterSwitch;
    std::array<Fader, 2> faders;
    std::unique_ptr<ButtonAttachment> limiterAttachment;
    std::array<std::unique_ptr<SliderAttachment>, 2> faderAttachments;

    /** The gestures made on the panel, for undo and redo. */
    velvet::PanelUndo panelUndo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarelEditor)
};
