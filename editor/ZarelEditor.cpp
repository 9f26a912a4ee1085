#include "editor/ZarelEditor.h"
#include "dsp/HeldPeak.h"
#include "editor/PicturePreparation.h"
#include "plugin/ParameterTable.h"

namespace layout = velvet::layout;
namespace pictures = velvet::pictures;

namespace
{
    const char* const sectionTooltip = "Drag to adjust. Click or press Space to switch this section on or off.";

    /** The property the metal look checks to draw a value box engraved. */
    const juce::Identifier percentLabelProperty { "zarel-percent" };

    constexpr float valueFontScale = 0.037f;

    /** The parameter ids of the dials, in dial order (INPUT, OUTPUT, then the
        sections in panel order). */
    const char* dialParameterId (int dial)
    {
        if (dial == 0) return velvet::ids::in;
        if (dial == 1) return velvet::ids::out;
        return velvet::sectionTable[(size_t) (dial - layout::firstSectionDial)].amountId;
    }
}

ZarelEditor::ZarelEditor (const velvet::EditorLink& link)
    : juce::AudioProcessorEditor (link.processor), gainReduction (link.gainReduction), published (link.published)
{
    anim.lastTickMs = juce::Time::getMillisecondCounterHiRes();

    // A peak held while no editor was looking is old news.
    if (gainReduction != nullptr)
        velvet::takeHeld (*gainReduction, 0.0f);

    loadPictures();
    setUpDials (link.parameters);
    setUpLimiter (link.parameters);

    setResizable (true, true);
    setResizeLimits (layout::minWidth, layout::minHeight, layout::maxWidth, layout::maxHeight);

    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio (layout::aspectRatio);

    setSize (layout::initialWidth, layout::initialHeight);
    startTimerHz (60);
}

ZarelEditor::~ZarelEditor()
{
    if (published != nullptr)
        published->editorVisible.store (0);

    stopTimer();

    for (auto& dial : dials)
        dial.setLookAndFeel (nullptr);

    for (auto& fader : faders)
        fader.setLookAndFeel (nullptr);
}

//==============================================================================
void ZarelEditor::loadPictures()
{
    backdrop = pictures::load ("PaleMeadowBackdrop_png");
    spriteSheet = pictures::load ("PaleMeadowSprites_png");
    knobImage = pictures::load ("ZarelKnob_png");

    sunFrames = pictures::cutFilmFrames (pictures::load ("ZarelSolarFootage_png"));
    paleSunFrames = pictures::cutFilmFrames (pictures::load ("ZarelSolarPale_png"));
    sunspotMask = pictures::makeSunspotMask (pictures::load ("ZarelSunspots_jpg"));

    cardFace = pictures::makeCardFace (pictures::load ("ZarelPokerCard_png"));
    cardBack = pictures::renderCardBack();

    if (const auto lamps = pictures::load ("ZarelLed_png"); lamps.isValid())
    {
        lampUnlit = lamps.getClippedImage ({ 0, 0, 192, 192 });
        lampLit = lamps.getClippedImage ({ 192, 0, 192, 192 });
        meterLedUnlit = lamps.getClippedImage ({ 0, 192, 192, 192 });
        meterLedLit = lamps.getClippedImage ({ 192, 192, 192, 192 });
    }

    lampRed = pictures::recolourRed (lampLit);
    meterLedRed = pictures::recolourRed (meterLedLit);

    backdrop = pictures::paintOutBackdropLabels (backdrop);

    if (spriteSheet.isValid())
    {
        metalLook.faderCap = layout::cropSprite (spriteSheet, layout::faderCapSprite);

        for (size_t i = 0; i < platePieces.size(); ++i)
            platePieces[i] = layout::cropSprite (spriteSheet, layout::sectionPlates[i]);

        for (size_t j = 0; j < reelPieces.size(); ++j)
            reelPieces[j] = layout::cropSprite (spriteSheet, layout::reelSprites[j]);
    }
}

void ZarelEditor::setUpDials (juce::AudioProcessorValueTreeState& parameterTree)
{
    for (int i = 0; i < layout::numDials; ++i)
    {
        auto& dial = dials[(size_t) i];
        const auto isSection = i >= layout::firstSectionDial;
        const auto section = i - layout::firstSectionDial;

        dial.knobImage = knobImage;
        dial.setLookAndFeel (&metalLook);
        dial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        dial.setTextBoxStyle (isSection ? juce::Slider::TextBoxBelow : juce::Slider::TextBoxAbove,
                              false, layout::dialTextBoxWidth, layout::dialTextBoxHeight);
        dial.setColour (juce::Slider::textBoxTextColourId, juce::Colour (isSection ? 0xfff9e6c6 : 0xff33271b));
        dial.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
        dial.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        dial.setTitle (layout::dialRows[(size_t) i].title);
        // A click focuses the dial, so that Space and the arrow keys reach it.
        dial.setWantsKeyboardFocus (true);

        if (isSection)
        {
            dial.enableParameter = parameterTree.getParameter (velvet::sectionTable[(size_t) section].enabledId);
            dial.setTooltip (sectionTooltip);
        }

        addAndMakeVisible (dial);
        dialAttachments[(size_t) i] = std::make_unique<SliderAttachment> (parameterTree, dialParameterId (i), dial);
        dial.proportionSmoothed = (float) dial.valueToProportionOfLength (dial.getValue());

        // The attachment installs the parameter's own text functions, so ours come after it.
        if (! isSection)
        {
            dial.textFromValueFunction = [] (double value) { return juce::String (value, 1) + " dB"; };
        }
        else
        {
            dial.textFromValueFunction = [] (double value) { return juce::String (juce::roundToInt (value * 100.0)) + " %"; };
            dial.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue() / 100.0; };
            dial.valueSmoothed = (float) dial.getValue();

            if (dial.enableParameter != nullptr)
            {
                dial.enableAmount = dial.enableParameter->getValue();

                enableAttachments[(size_t) section] = std::make_unique<juce::ParameterAttachment> (
                    *dial.enableParameter,
                    [this, section] (float)
                    {
                        repaint (sectionDial (section).getBounds());
                        repaint (plateRects[(size_t) section]);
                    },
                    nullptr);
            }

            dial.onValueChange = [this, section] { repaint (plateRects[(size_t) section]); };
        }

        dial.updateText();
    }
}

void ZarelEditor::setUpLimiter (juce::AudioProcessorValueTreeState& parameterTree)
{
    limiterSwitch.setButtonText ("Limiter");
    limiterSwitch.setTooltip ("Enable or bypass the limiter");
    addAndMakeVisible (limiterSwitch);
    limiterAttachment = std::make_unique<ButtonAttachment> (parameterTree, velvet::ids::limiterEnabled, limiterSwitch);
    limiterSwitch.onAmount = limiterSwitch.getToggleState() ? 1.0f : 0.0f;
    metalLook.limiterOnAmount = limiterSwitch.onAmount;

    struct FaderRow { const char* parameterId; const char* title; const char* tooltip; };
    static constexpr std::array<FaderRow, 2> faderRows {{
        { velvet::ids::limiterThreshold, "Threshold", "Threshold (dB)" },
        { velvet::ids::limiterRelease, "Release", "Release (the limiter's own release control)" },
    }};

    for (size_t i = 0; i < faders.size(); ++i)
    {
        auto& fader = faders[i];
        fader.setLookAndFeel (&metalLook);
        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, layout::faderTextBoxWidth, layout::faderTextBoxHeight);
        fader.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff342411));
        fader.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        fader.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
        fader.setColour (juce::Slider::trackColourId, juce::Colour (0xff8e572a));
        fader.setTitle (faderRows[i].title);
        fader.setTooltip (faderRows[i].tooltip);
        addAndMakeVisible (fader);
        faderAttachments[i] = std::make_unique<SliderAttachment> (parameterTree, faderRows[i].parameterId, fader);
        fader.displayValue = (float) fader.getValue();
    }
}

//==============================================================================
void ZarelEditor::resized()
{
    const auto w = getWidth(), h = getHeight();

    scaledBackdrop = (backdrop.isValid() && w > 0 && h > 0)
                         ? backdrop.rescaled (w, h, juce::Graphics::highResamplingQuality)
                         : juce::Image();

    for (size_t i = 0; i < dials.size(); ++i)
    {
        auto& dial = dials[i];
        dial.setBounds (designRect (layout::dialRows[i].bounds));
        dial.knobRect = (designRect (layout::dialRows[i].knob) - dial.getPosition()).toFloat();
    }

    for (int section = 0; section < layout::numSections; ++section)
    {
        if (auto* label = sectionDial (section).valueLabel.getComponent())
        {
            label->getProperties().set (percentLabelProperty, true);
            label->setFont (MetalLook::panelFont ((float) h * valueFontScale));
        }
    }

    for (size_t i = 0; i < plateRects.size(); ++i)
        plateRects[i] = designRect (layout::sectionPlates[i]);

    limiterSwitch.setBounds (designRect (layout::limiterSwitch));

    for (size_t i = 0; i < faders.size(); ++i)
        faders[i].setBounds (designRect (layout::faders[i]));

    meterRect = designRect (layout::meter);
    limiterPanelRect = designRect (layout::limiterPanel);

    const auto ledSize = layout::meterLedSize (meterRect);
    const auto scaleLed = [ledSize] (const juce::Image& led)
    {
        return led.isValid() ? led.rescaled (ledSize.getWidth(), ledSize.getHeight(), juce::Graphics::highResamplingQuality)
                             : juce::Image();
    };

    meterLedUnlitScaled = scaleLed (meterLedUnlit);
    meterLedLitScaled = scaleLed (meterLedLit);
    meterLedRedScaled = scaleLed (meterLedRed);
}

//==============================================================================
void ZarelEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffffffff));

    if (scaledBackdrop.isValid())
        g.drawImageAt (scaledBackdrop, 0, 0);

    paintBadge (g);
    paintClipLamp (g);

    if (g.clipRegionIntersects (designRect (layout::cardArea)))
        paintCard (g);

    paintLimiterPanel (g);

    // Each display lies inside its own column and overlaps only its own name,
    // so veils, then displays, then names layer exactly as section by section.
    paintSectionVeilsAndNames (g, false);
    paintSectionDisplays (g);
    paintSectionVeilsAndNames (g, true);

    paintMeter (g);
}

void ZarelEditor::paintBadge (juce::Graphics& g)
{
    const auto box = designRect (layout::badge).toFloat();

    if (! g.clipRegionIntersects (box.getSmallestIntegerContainer()))
        return;

    const auto w = box.getWidth(), h = box.getHeight();

    g.setColour (juce::Colour (0xff121315));
    g.fillRoundedRectangle (box, 0.43f * h);

    g.setColour (juce::Colour (0xffad895b));
    g.drawRoundedRectangle (box.reduced (0.6f), 0.41f * h, 1.0f);

    const juce::Rectangle<float> inner { box.getX() + 0.06f * w, box.getY() + 1.0f,
                                         std::max (0.0f, 0.88f * w), std::max (0.0f, h - 2.0f) };
    const auto centre = inner.getCentre();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe09840).withAlpha (juce::jlimit (0.0f, 1.0f, 0.14f + 0.2f * anim.badgeGlow)),
                                             centre,
                                             juce::Colour (0x00ff971c),
                                             centre.translated (inner.getWidth() * 0.5f, 0.0f),
                                             true));
    g.fillRoundedRectangle (inner, 0.33f * h);

    const auto text = juce::Colour (0xfff0ddab).interpolatedWith (juce::Colour (0xffffcc69), anim.badgeGlow)
                                               .interpolatedWith (juce::Colour (0xffffa18a), 0.32f * anim.badgeBlink);
    g.setColour (text);
    const auto glyph = designRect (layout::badgeGlyph).toFloat();
    g.fillPath (pictures::badgeGlyph (glyph.getX(), glyph.getY(), glyph.getHeight()));

    g.setFont (MetalLook::panelFont (0.62f * h));
    g.drawText ("Tonvale", designRect (layout::badgeText), juce::Justification::centred, false);

    const auto lamp = designRect (layout::badgeLamp).toFloat();
    g.setOpacity (0.72f);
    if (lampUnlit.isValid())
        g.drawImage (lampUnlit, lamp, juce::RectanglePlacement::stretchToFit);

    if (anim.badgeBlink > 0.0f && lampRed.isValid())
    {
        g.setOpacity (juce::jlimit (0.0f, 1.0f, anim.badgeBlink));
        g.drawImage (lampRed, lamp, juce::RectanglePlacement::stretchToFit);
    }

    g.setOpacity (1.0f);
}

void ZarelEditor::paintClipLamp (juce::Graphics& g)
{
    const auto lamp = designRect (layout::clipLamp);

    if (! g.clipRegionIntersects (lamp))
        return;

    g.setOpacity (1.0f);
    if (lampLit.isValid())
        g.drawImage (lampLit, lamp.toFloat(), juce::RectanglePlacement::stretchToFit);

    if (anim.clipLamp > 0.001f && lampRed.isValid())
    {
        g.setOpacity (juce::jlimit (0.0f, 1.0f, anim.clipLamp));
        g.drawImage (lampRed, lamp.toFloat(), juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
    }
}

void ZarelEditor::paintLimiterPanel (juce::Graphics& g)
{
    const auto on = limiterSwitch.onAmount;

    if (g.clipRegionIntersects (limiterPanelRect))
    {
        g.setColour (juce::Colour (0xff272622).withAlpha (juce::jlimit (0.0f, 1.0f, (1.0f - on) * 0.39f)));
        g.fillRoundedRectangle (limiterPanelRect.toFloat(), 0.059f * (float) limiterPanelRect.getWidth());
    }

    g.setColour (juce::Colour (0xff34302b).interpolatedWith (juce::Colour (0xff302011), on));
    g.setFont (MetalLook::panelFont (0.025f * (float) getHeight()));
    g.drawFittedText ("THRESHOLD", designRect (layout::thresholdLabel), juce::Justification::centred, 1);
    g.drawFittedText ("RELEASE", designRect (layout::releaseLabel), juce::Justification::centred, 1);
}

void ZarelEditor::paintSectionVeilsAndNames (juce::Graphics& g, bool names)
{
    for (int i = 0; i < layout::numSections; ++i)
    {
        const auto e = sectionDial (i).enableAmount;

        if (! names)
        {
            const auto column = designRect (layout::sectionColumns[(size_t) i]);

            if (e < 1.0f && g.clipRegionIntersects (column))
            {
                g.setColour (juce::Colour (0xff454545).withAlpha (juce::jlimit (0.0f, 1.0f, (1.0f - e) * 0.65f)));
                g.fillRoundedRectangle (column.toFloat(), 5.0f);
            }

            continue;
        }

        g.setColour (juce::Colour (0xffa7a29a).interpolatedWith (juce::Colour (0xfff9e6c6), e));
        g.setFont (MetalLook::panelFont (0.045f * (float) getHeight()));
        g.drawText (layout::sectionNames[(size_t) i], designRect (layout::sectionNameAreas[(size_t) i]),
                    juce::Justification::centred, false);
    }
}

void ZarelEditor::paintMeter (juce::Graphics& g)
{
    if (! g.clipRegionIntersects (meterRect))
        return;

    const auto on = limiterSwitch.onAmount;
    const auto box = meterRect.toFloat();

    g.setColour (juce::Colour (0xff382519));
    g.fillRoundedRectangle (box, 7.0f);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (meterRect);

    const auto cx = box.getX() + 0.5f * box.getWidth();
    const auto bottom = box.getY() + 0.93f * box.getHeight();
    const auto pitch = 0.86f * box.getHeight() / (float) layout::meterLedCount;
    const auto lit = juce::jlimit (0.0f, 1.0f, 2.1f * anim.grSmoothed) * (float) layout::meterLedCount * on;
    const auto ledW = (float) meterLedUnlitScaled.getWidth(), ledH = (float) meterLedUnlitScaled.getHeight();

    for (int i = 0; i < layout::meterLedCount; ++i)
    {
        const auto x = juce::roundToInt (cx - ledW / 2.0f);
        const auto y = juce::roundToInt (bottom - ((float) i + 0.5f) * pitch - ledH / 2.0f);

        g.setOpacity (juce::jlimit (0.0f, 1.0f, 0.45f + 0.55f * on));
        if (meterLedUnlitScaled.isValid())
            g.drawImageAt (meterLedUnlitScaled, x, y);

        if (lit - (float) i > 0.0f)
        {
            const auto& led = (i == layout::meterLedCount - 1) ? meterLedRedScaled : meterLedLitScaled;
            g.setOpacity (std::min (1.0f, lit - (float) i));
            if (led.isValid())
                g.drawImageAt (led, x, y);
        }
    }

    g.setOpacity (1.0f);
}
