#include "editor/ZarelEditor.h"
#include "dsp/HeldPeak.h"
#include "editor/DisplayDrawing.h"
#include "editor/PanelDrawing.h"
#include "editor/PanelFocusOrder.h"
#include "editor/PanelFont.h"
#include "editor/PicturePreparation.h"
#include "editor/ScaledPictures.h"
#include "editor/TypedValue.h"
#include "plugin/ParameterTable.h"

namespace layout = velvet::layout;
namespace pictures = velvet::pictures;

namespace
{
    const char* const sectionTooltip = "Drag to adjust. Click or press Space to switch this section on or off.";

    /** Design units above each fader's own rectangle, where the keyboard focus
        ring round a cap at the top of its travel is drawn. */
    constexpr int faderRingRoom = 14;

    /** Key steps across a control's travel: a tenth of a decibel on INPUT and
        OUTPUT (48 dB), one percent on a section's amount. */
    constexpr int dialKeySteps = 480, sectionKeySteps = 100;


    /** The parameter ids of the dials, in dial order (INPUT, OUTPUT, then the
        sections in panel order). */
    const char* dialParameterId (int dial)
    {
        if (dial == 0) return velvet::ids::in;
        if (dial == 1) return velvet::ids::out;
        return velvet::sectionTable[(size_t) (dial - layout::firstSectionDial)].amountId;
    }

    /** What a value box does with typed text: a number, with or without the
        control's unit, sets the value (the slider clamps it to its range);
        anything else leaves the value where it was. */
    std::function<double (const juce::String&)> typedValueReader (juce::Slider& slider, const char* unit, double perUnit)
    {
        return [&slider, unit = juce::String (unit), perUnit] (const juce::String& text)
        {
            if (const auto typed = velvet::parseTypedValue (text, unit))
                return *typed * perUnit;

            return slider.getValue();
        };
    }
}

ZarelEditor::ZarelEditor (const velvet::EditorLink& link)
    : juce::AudioProcessorEditor (link.processor), gainReduction (link.gainReduction), published (link.published),
      panelUndo (link.processor)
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

    // The corner grip is drawn as grooves in the plate, not as a framework widget.
    if (resizableCorner != nullptr)
        resizableCorner->setLookAndFeel (&metalLook);

    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio (layout::aspectRatio);

    // The panel keeps Tab to itself and can hold the focus itself, so that the
    // first Tab reaches INPUT and a click on the plate takes it off a control.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);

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

    if (resizableCorner != nullptr)
        resizableCorner->setLookAndFeel (nullptr);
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

    cardPicture = pictures::trimCard (pictures::load ("ZarelPokerCard_png"));
    cardFace = pictures::tintedCardFace (cardPicture, 500, 700);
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
        auto& motion = anim.dials[(size_t) i];
        const auto isSection = i >= layout::firstSectionDial;
        const auto section = i - layout::firstSectionDial;

        dial.knobImage = knobImage;
        dial.motion = &motion;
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
        dial.hostParameter = parameterTree.getParameter (dialParameterId (i));
        dial.gestures.replaceFrameworkModifiers();
        dial.gestures.stepsAcrossTravel = isSection ? sectionKeySteps : dialKeySteps;
        motion.proportionSmoothed = (float) dial.valueToProportionOfLength (dial.getValue());

        // The attachment installs the parameter's own text functions, so ours come after it.
        if (! isSection)
        {
            dial.textFromValueFunction = [] (double value) { return juce::String (value, 1) + " dB"; };
            dial.valueFromTextFunction = typedValueReader (dial, "dB", 1.0);
        }
        else
        {
            dial.textFromValueFunction = [] (double value) { return juce::String (juce::roundToInt (value * 100.0)) + " %"; };
            dial.valueFromTextFunction = typedValueReader (dial, "%", 0.01);
            motion.valueSmoothed = (float) dial.getValue();

            if (dial.enableParameter != nullptr)
            {
                motion.enableAmount = dial.enableParameter->getValue();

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
    limiterSwitch.hostParameter = parameterTree.getParameter (velvet::ids::limiterEnabled);
    limiterSwitch.motion = &anim.limiter;
    anim.limiter.onAmount = limiterSwitch.getToggleState() ? 1.0f : 0.0f;

    // Key steps: a tenth of a decibel on the threshold (30 dB); a hundredth
    // of the travel on the release (about 7 % of the time at 100 ms).
    struct FaderRow { const char* parameterId; const char* title; const char* tooltip; const char* unit; int keySteps; };
    static constexpr std::array<FaderRow, 2> faderRows {{
        { velvet::ids::limiterThreshold, "Threshold", "Threshold (dB)", "dB", 300 },
        { velvet::ids::limiterRelease, "Release", "Release (the limiter's own release control)", "ms", 100 },
    }};

    for (size_t i = 0; i < faders.size(); ++i)
    {
        auto& fader = faders[i];
        fader.shownValue = &anim.limiter.faderValues[i];
        fader.limiterOn = &anim.limiter.onAmount;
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
        fader.hostParameter = parameterTree.getParameter (faderRows[i].parameterId);
        fader.valueFromTextFunction = typedValueReader (fader, faderRows[i].unit, 1.0);
        fader.gestures.replaceFrameworkModifiers();
        fader.gestures.stepsAcrossTravel = faderRows[i].keySteps;
        // Like the dials, a fader takes the keyboard focus, so the arrows reach it.
        fader.setWantsKeyboardFocus (true);
        anim.limiter.faderValues[i] = (float) fader.getValue();
    }

    // Threshold: a tick every 10/3 dB, on the printed 0, -10, -20 and -30.
    // Release: 1-2-5 steps, on the printed 1, 10, 100 and 1000.
    for (int i = 0; i < 10; ++i)
        faders[0].tickProportions.push_back ((float) i / 9.0f);

    for (auto ms : { 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0 })
        faders[1].tickProportions.push_back ((float) faders[1].valueToProportionOfLength (ms));
}

//==============================================================================
void ZarelEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto followingThePointer = scaledBackdrop.isValid() && panelIsShowing();

    if (followingThePointer)
        scaledBackdrop = backdrop.rescaled (w, h, juce::Graphics::mediumResamplingQuality);

    // A readout's text scales with the window but never outgrows its box;
    // the dark print on the plate keeps legible capitals at the smallest sizes.
    const auto readoutFont = [h] (juce::Label* label, bool isSection)
    {
        if (label == nullptr)
            return;

        auto height = std::min ((float) label->getHeight(),
                                (float) h * (isSection ? layout::sectionReadoutFont : layout::inkReadoutFont));

        if (! isSection)
            height = std::max (height, velvet::minimumCapPixels / velvet::capHeightShare (velvet::panelFont (1.0f)));

        label->setFont (velvet::panelFont (height));
    };

    for (size_t i = 0; i < dials.size(); ++i)
    {
        auto& dial = dials[i];
        const auto bounds = designRect (layout::dialRows[i].bounds);
        dial.knobRect = (designRect (layout::dialRows[i].knob) - bounds.getPosition()).toFloat();
        dial.readout = (designRect (layout::dialReadouts[i]) - bounds.getPosition()).getIntersection (bounds.withZeroOrigin());
        dial.setBounds (bounds);
        dial.resized();   // places the readout even when the bounds did not change
        readoutFont (dial.valueLabel.getComponent(), i >= (size_t) layout::firstSectionDial);
    }

    // The faders' travel runs exactly between the printed scale's first and
    // last legends; their readouts sit below the slots.
    for (size_t i = 0; i < faders.size(); ++i)
    {
        auto& fader = faders[i];
        const auto own = designRect (layout::faders[i]);
        const auto bounds = own.withTop (designRect ({ 0, layout::faders[i].y - faderRingRoom, 1, 1 }).getY());
        fader.mouseArea = own - bounds.getPosition();
        const auto sy = (float) h / layout::designHeight;
        fader.travel = juce::Rectangle<float> (0.0f, velvet::printed::faderTravelTop * sy - (float) bounds.getY(),
                                               (float) bounds.getWidth(),
                                               (velvet::printed::faderTravelBottom - velvet::printed::faderTravelTop) * sy);
        fader.readout = (designRect (layout::faderReadouts[i]) - bounds.getPosition()).getIntersection (bounds.withZeroOrigin());
        fader.setBounds (bounds);
        fader.resized();
        readoutFont (fader.valueLabel.getComponent(), false);
    }

    for (size_t i = 0; i < plateRects.size(); ++i)
        plateRects[i] = designRect (layout::sectionPlates[i]);

    limiterSwitch.setBounds (designRect (layout::limiterSwitch));

    meterRect = designRect (layout::meter);
    limiterPanelRect = designRect (layout::limiterPanel);

    const auto ledSize = layout::meterLedSize (meterRect);
    meterLedUnlitScaled = pictures::scaledTo (meterLedUnlit, ledSize);
    meterLedLitScaled = pictures::scaledTo (meterLedLit, ledSize);
    meterLedRedScaled = pictures::scaledTo (meterLedRed, ledSize);

    if (followingThePointer)
        picturesStaleSinceMs = anim.lastTickMs;
    else
        scalePicturesToWindow();
}

void ZarelEditor::scalePicturesToWindow()
{
    scaledBackdrop = pictures::scaledTo (backdrop, getWidth(), getHeight());
    prepareSizedPictures();
    picturesStaleSinceMs = -1.0;
}

void ZarelEditor::prepareSizedPictures()
{
    using pictures::scaledTo;

    // The knob is drawn 4.9 % beyond its rectangle on every side, the cap at
    // its printed share of the fader's width.
    for (auto& dial : dials)
        dial.knobPicture = scaledTo (dial.knobImage, juce::roundToInt (1.098f * dial.knobRect.getWidth()),
                                     juce::roundToInt (1.098f * dial.knobRect.getHeight()));

    for (auto& fader : faders)
    {
        const auto fw = (float) fader.getWidth();
        fader.capPicture = scaledTo (metalLook.faderCap, juce::roundToInt (velvet::printed::faderCapWidth * fw),
                                     juce::roundToInt (velvet::printed::faderCapHeight * fw));
    }

    const auto clipLamp = designRect (layout::clipLamp), badgeLamp = designRect (layout::badgeLamp);
    const auto tapeLamp = designRect (layout::tapeLamps[0]);
    sized.clipLampLit = scaledTo (lampLit, clipLamp);
    sized.clipLampRed = scaledTo (lampRed, clipLamp);
    sized.badgeLampUnlit = scaledTo (lampUnlit, badgeLamp);
    sized.badgeLampRed = scaledTo (lampRed, badgeLamp);
    sized.tapeLampUnlit = scaledTo (lampUnlit, tapeLamp);
    sized.tapeLampLit = scaledTo (lampLit, tapeLamp);

    for (size_t i = 0; i < platePieces.size(); ++i)
        sized.platePieces[i] = scaledTo (platePieces[i], plateRects[i]);

    for (size_t j = 0; j < reelPieces.size(); ++j)
        sized.reelPieces[j] = scaledTo (reelPieces[j], designRect (layout::reelBoxes[j]));

    // The sun at full amount, and half that for a small sun.
    const auto sun = juce::roundToInt (velvet::displays::sunDiameterAtFull * (float) plateRects[velvet::sheenDisplay].getHeight());
    const auto halfSun = std::max (1, sun / 2);

    for (size_t k = 0; k < sunFrames.size(); ++k)
    {
        sized.sunFrames[k] = scaledTo (sunFrames[k], sun, sun);
        sized.paleSunFrames[k] = scaledTo (paleSunFrames[k], sun, sun);
        // From the frames just made: about two to one, so each takes a moment.
        sized.halfSunFrames[k] = scaledTo (sized.sunFrames[k], halfSun, halfSun);
        sized.halfPaleSunFrames[k] = scaledTo (sized.paleSunFrames[k], halfSun, halfSun);
    }

    sized.sunspotMask = scaledTo (sunspotMask, std::max (1, juce::roundToInt (velvet::displays::sunspotWidthOfSun * (float) sun)),
                                  std::max (1, juce::roundToInt (velvet::displays::sunspotHeightOfSun * (float) sun)));

    // The card straight from its full-resolution pictures at the card's size.
    const auto card = designRect (layout::cardBox);
    sized.cardFace = pictures::tintedCardFace (cardPicture, card.getWidth(), card.getHeight());
    sized.cardBack = cardBack.isValid() ? pictures::renderCardBack (card.getWidth(), card.getHeight()) : juce::Image();
}

//==============================================================================
int ZarelEditor::sectionNameAt (juce::Point<int> point) const noexcept
{
    for (int i = 0; i < layout::numSections; ++i)
        if (designRect (layout::sectionNameAreas[(size_t) i]).contains (point))
            return i;

    return -1;
}

void ZarelEditor::mouseUp (const juce::MouseEvent& e)
{
    const auto section = sectionNameAt (e.getPosition());

    if (section < 0 || ! e.mouseWasClicked() || ! e.mods.isLeftButtonDown()
        || sectionNameAt (e.getMouseDownPosition()) != section)
        return;

    // As on the knob: Alt or Ctrl resets the amount and leaves the switch.
    if (velvet::SliderGestures::pressResets (e.mods))
        sectionDial (section).gestures.resetToDefault();
    else
        sectionDial (section).clickToggle();
}

std::unique_ptr<juce::ComponentTraverser> ZarelEditor::createKeyboardFocusTraverser()
{
    std::vector<juce::Component*> controls { &limiterSwitch };

    for (auto& dial : dials)
        controls.push_back (&dial);

    for (auto& fader : faders)
        controls.push_back (&fader);

    return std::make_unique<velvet::PanelFocusOrder> (std::move (controls));
}

bool ZarelEditor::keyPressed (const juce::KeyPress& key)
{
    if (panelUndo.keyPressed (key))
        return true;

    // The framework moves the focus from a component with a parent; the plate
    // may be a window of its own, so it takes the first step itself.
    if (key.getKeyCode() != juce::KeyPress::tabKey || ! hasKeyboardFocus (false))
        return false;

    const auto order = createKeyboardFocusTraverser();
    auto* control = key.getModifiers().isShiftDown() ? order->getPreviousComponent (this) : order->getNextComponent (this);

    if (control == nullptr)
        return false;

    control->grabKeyboardFocus();

    if (auto* panelControl = dynamic_cast<velvet::PanelControl*> (control))
        panelControl->showFocusRing (control->hasKeyboardFocus (false));

    return true;
}

void ZarelEditor::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (sectionNameAt (e.getPosition()) >= 0 ? juce::MouseCursor::PointingHandCursor
                                                          : juce::MouseCursor::NormalCursor);
}

//==============================================================================
void ZarelEditor::paint (juce::Graphics& g)
{
    // The backdrop covers every pixel: white shows only where it is missing.
    if (! scaledBackdrop.isValid() || scaledBackdrop.hasAlphaChannel())
        g.fillAll (juce::Colour (0xffffffff));

    // Only the part being painted: the renderer lays out the whole of an
    // image it draws over the whole window before the clip cuts it down.
    if (const auto area = g.getClipBounds().getIntersection (scaledBackdrop.getBounds()); ! area.isEmpty())
        g.drawImageAt (scaledBackdrop.getClippedImage (area), area.getX(), area.getY());

    paintBadge (g);
    paintClipLamp (g);

    if (g.clipRegionIntersects (designRect (layout::cardArea)))
        paintCard (g);

    paintLimiterPanel (g);

    // Each display lies inside its own column and overlaps only its own name,
    // so veils, then displays, then names layer exactly as section by section.
    paintSectionVeils (g);
    paintSectionDisplays (g);
    paintSectionNames (g);

    paintMeter (g);
}

void ZarelEditor::paintBadge (juce::Graphics& g)
{
    const velvet::panel::BadgeLayout badge { designRect (layout::badge).toFloat(), designRect (layout::badgeGlyph).toFloat(),
                                             designRect (layout::badgeLamp).toFloat(), designRect (layout::badgeText) };

    if (g.clipRegionIntersects (badge.box.getSmallestIntegerContainer()))
        velvet::panel::drawBadge (g, badge, anim.badgeGlow, anim.badgeBlink, sized.badgeLampUnlit, sized.badgeLampRed);
}

void ZarelEditor::paintClipLamp (juce::Graphics& g)
{
    const auto lamp = designRect (layout::clipLamp);

    if (g.clipRegionIntersects (lamp))
        velvet::panel::drawClipLamp (g, lamp.toFloat(), anim.clipLamp, sized.clipLampLit, sized.clipLampRed);
}

void ZarelEditor::paintLimiterPanel (juce::Graphics& g)
{
    const auto on = anim.limiter.onAmount;

    if (g.clipRegionIntersects (limiterPanelRect))
        velvet::panel::drawLimiterVeil (g, limiterPanelRect.toFloat(), on);

    velvet::panel::drawLimiterLabels (g, designRect (layout::thresholdLabel), designRect (layout::releaseLabel),
                                      (float) getHeight(), on);
}

void ZarelEditor::paintSectionVeils (juce::Graphics& g)
{
    for (int i = 0; i < layout::numSections; ++i)
    {
        const auto e = sectionMotion (i).enableAmount;
        const auto column = designRect (layout::sectionColumns[(size_t) i]);

        if (e < 1.0f && g.clipRegionIntersects (column))
            velvet::panel::drawSectionVeil (g, column.toFloat(), e);
    }
}

void ZarelEditor::paintSectionNames (juce::Graphics& g)
{
    for (int i = 0; i < layout::numSections; ++i)
        velvet::panel::drawSectionName (g, layout::sectionNames[(size_t) i], designRect (layout::sectionNameAreas[(size_t) i]),
                                        (float) getHeight(), sectionMotion (i).enableAmount);
}

void ZarelEditor::paintMeter (juce::Graphics& g)
{
    if (g.clipRegionIntersects (meterRect))
        velvet::panel::drawMeter (g, meterRect, anim.grSmoothed, anim.limiter.onAmount,
                                  { meterLedUnlitScaled, meterLedLitScaled, meterLedRedScaled });
}

void ZarelEditor::paintSectionDisplays (juce::Graphics& g)
{
    if (! scaledBackdrop.isValid())
        return;

    const velvet::displays::Pictures pictures { sized.platePieces, sized.reelPieces, sized.tapeLampUnlit, sized.tapeLampLit,
                                                sized.sunFrames, sized.paleSunFrames, sized.sunspotMask,
                                                sized.halfSunFrames, sized.halfPaleSunFrames };
    const auto offFont = velvet::panelFont (0.038f * (float) getHeight());

    for (int section = 0; section < velvet::numSectionDisplays; ++section)
    {
        const auto& plate = plateRects[(size_t) section];

        if (plate.isEmpty() || ! g.clipRegionIntersects (plate))
            continue;

        const auto& motion = sectionMotion (section);
        const velvet::displays::SectionView view { (velvet::SectionDisplay) section, plate, getLocalBounds(),
                                                   motion.valueSmoothed, motion.enableAmount };
        velvet::displays::drawSection (g, view, anim, history, pictures, offFont);
    }
}

void ZarelEditor::paintCard (juce::Graphics& g)
{
    const auto area = designRect (layout::cardArea);

    if (area.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    velvet::displays::drawCard (g, designRect (layout::cardBox).toFloat(), area, anim.cardClock, sized.cardFace, sized.cardBack);
}
