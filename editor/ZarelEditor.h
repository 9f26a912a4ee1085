#pragma once

#include "dsp/AnalysisRecord.h"
#include "editor/AnimationState.h"
#include "editor/EditorLink.h"
#include "editor/PanelLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <memory>

/** The plug-in's panel: a photograph of the front plate with seven dials, the
    limiter's switch and faders, a gain-reduction meter, lamps, five animated
    section displays and a playing card. Everything runs on the message thread;
    the only thing it writes into the processor is the record's editorVisible. */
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

    //==============================================================================
    /** The panel's metal look: knobs, fader caps, the section value boxes, and
        the embedded bold sans served for "Arial" and for the default face. */
    class MetalLook : public juce::LookAndFeel_V4
    {
    public:
        MetalLook();
        ~MetalLook() override;

        void drawLabel (juce::Graphics&, juce::Label&) override;
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle, juce::Slider&) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                               float sliderPosProportional, float rotaryStartAngle,
                               float rotaryEndAngle, juce::Slider&) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

        /** The embedded bold sans (Liberation Sans Bold, metric-compatible with
            Arial); null only if the font resource is missing. */
        static juce::Typeface::Ptr panelTypeface();
        /** The panel's bold font at a height in pixels. */
        static juce::Font panelFont (float height);

        juce::Image faderCap;
        float limiterOnAmount = 0.0f;

    private:
        JUCE_DECLARE_NON_COPYABLE (MetalLook)
    };

    //==============================================================================
    /** A rotary dial. For the five sections it doubles as the on/off switch:
        a click or the space bar toggles the section, a drag of 4 pixels or
        more adjusts the amount. */
    class Dial : public juce::Slider
    {
    public:
        Dial() = default;
        ~Dial() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override;

        /** Flips the section's enable parameter as one host gesture. */
        void toggleSection();

        juce::RangedAudioParameter* enableParameter = nullptr;
        juce::Image knobImage;
        juce::Component::SafePointer<juce::Label> valueLabel;
        juce::Rectangle<float> knobRect;
        float enableAmount = 1.0f;
        float pressGlow = 0.0f;
        float valueSmoothed = 0.0f;
        float proportionSmoothed = 0.0f;
        bool leftPressed = false;
        bool dragging = false;

        /** A press must travel this far before a section dial turns. */
        static constexpr int dragThreshold = 4;

    private:
        JUCE_DECLARE_NON_COPYABLE (Dial)
    };

    //==============================================================================
    /** A vertical fader whose drawn cap glides to its value. */
    class Fader : public juce::Slider
    {
    public:
        Fader() = default;
        float displayValue = 0.0f;

    private:
        JUCE_DECLARE_NON_COPYABLE (Fader)
    };

    //==============================================================================
    /** The limiter's on/off switch, drawn as a lit rocker. */
    class LimiterSwitch : public juce::ToggleButton
    {
    public:
        LimiterSwitch() = default;

        using juce::ToggleButton::clicked;
        void clicked() override;
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;

        float onAmount = 0.0f;
        float flash = 0.0f;

    private:
        JUCE_DECLARE_NON_COPYABLE (LimiterSwitch)
    };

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

    void loadPictures();
    void setUpDials (juce::AudioProcessorValueTreeState&);
    void setUpLimiter (juce::AudioProcessorValueTreeState&);
    void paintBadge (juce::Graphics&);
    void paintClipLamp (juce::Graphics&);
    void paintLimiterPanel (juce::Graphics&);
    void paintSectionVeilsAndNames (juce::Graphics&, bool names);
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
    // animation go inside this block only.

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
    /** The smoothed switch and amount of each section display, in panel order. */
    std::array<velvet::SectionMotion, velvet::numSectionDisplays> sectionMotion() const noexcept;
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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarelEditor)
};
