/*
 * Drives the editor's animation, one step per timer callback. A tick measures the elapsed time,
 * reports the panel's visibility to the analysis record, then steps analysis, controls and
 * displays in that order, each feeding the next through `anim`. The step functions return what
 * moved, and those answers decide which rectangles are repainted. A hidden panel stops right after
 * reporting its visibility, so its smoothed values stay where they were.
 */
#include "editor/AnimationSteps.h"
#include "editor/DisplayDrawing.h"
#include "editor/ZarelEditor.h"
#include "dsp/HeldPeak.h"
#include "editor/ScaledPictures.h"
#include "editor/WindowBackground.h"

using namespace velvet;

void ZarelEditor::timerCallback()
{
    tick (juce::Time::getMillisecondCounterHiRes());
}

void ZarelEditor::repaintArea (juce::Rectangle<int> area)
{
    repaint (area);
}

void ZarelEditor::tick (double now)
{
    // All smoothing in the tick uses these fractions, so its speed does not depend on the timer's
    // rate: a 16.7 ms tick gives k75 = 1 - e^(-16.7 / 75), about 0.2 of the remaining distance.
    const auto k = TickFactors::forSeconds (tickSeconds (now, anim.lastTickMs));
    // Stored ahead of the hidden-panel return, so the first visible tick does not count the hidden
    // time.
    anim.lastTickMs = now;

    // The processor analyses only while the flag is set, so a hidden panel
    // costs the audio thread nothing.
    const auto showing = panelIsShowing();

    if (published != nullptr)
        AnalysisReader::setEditorVisible (*published, showing);

    if (! showing)
        return;

    // Runs once per native window: a new peer has another ID. Until the backdrop is valid the ID
    // is not stored, so the next tick tries again.
    if (auto* peer = getPeer(); peer != nullptr && peer->getUniqueID() != plateColouredWindow && scaledBackdrop.isValid())
    {
        plateColouredWindow = peer->getUniqueID();
        // The bare plate along the panel's lower edge, below the controls.
        const auto h = scaledBackdrop.getHeight();
        // For a backdrop 1000 pixels high the strip starts at 880 and is 60 high. Below 17 pixels
        // h * 6 / 100 gives 0, hence the minimum of 1.
        setWindowBackground (*this, pictures::averageColour (scaledBackdrop.getClippedImage (
                                        { 0, h * 88 / 100, scaledBackdrop.getWidth(), std::max (1, h * 6 / 100) })));
    }

    // A resize on screen has held still: the pictures get their careful scaling.
    if (picturesStaleSinceMs >= 0.0 && now - picturesStaleSinceMs >= pictureScalingDelayMs)
    {
        scalePicturesToWindow();
        repaintArea (getLocalBounds());
    }

    // With no published record this keeps its defaults: nothing changed, 0.9 beats per second. The
    // displays still advance.
    AnalysisChanges analysis;

    if (published != nullptr)
        analysis = advanceAnalysis (anim, *published, history, lastCounter, lastDataMs, now, k);

    if (analysis.badge)
        repaintArea (designRect (layout::badge));

    if (analysis.card)
        repaintArea (designRect (layout::cardArea));

    if (analysis.clipLamp)
        repaintArea (designRect (layout::clipLamp));

    // Must come before sectionDisplayMotion() and driftAreas(), which read the dial values
    // smoothed here.
    advanceControls (k);

    if (gainReduction != nullptr)
        anim.grTaken = velvet::takeHeld (*gainReduction, anim.grTaken);

    const auto gr = anim.grTaken;
    // Taken before advanceDisplays() turns the sun and sphere; afterwards the old position is lost
    // and its pixels would not be repainted.
    const auto drawnBefore = driftAreas();
    const auto displays = advanceDisplays (anim, analysis, sectionDisplayMotion(), gr, k);
    const auto drawnNow = driftAreas();

    for (int section = 0; section < numSectionDisplays; ++section)
    {
        if (! displays.plate[(size_t) section])
            continue;

        // A resting sun or sphere changes nothing but the pixels it covers,
        // where it was and where it is now.
        const auto& before = drawnBefore[(size_t) section];
        const auto& after = drawnNow[(size_t) section];

        // driftAreas() leaves the other three sections empty, so they take the whole-plate branch.
        if (displays.driftOnly && ! before.isEmpty() && ! after.isEmpty())
            repaintArea (before.getUnion (after));
        else
            repaintArea (plateRects[(size_t) section]);
    }

    if (displays.meter)
        repaintArea (meterRect);
}

void ZarelEditor::advanceControls (const TickFactors& k)
{
    auto& limiter = anim.limiter;

    if (approach (limiter.onAmount, limiterSwitch.getToggleState() ? 1.0f : 0.0f, k.k75))
        repaintArea (limiterPanelRect);

    if (approach (limiter.flash, limiterSwitch.isDown() ? 1.0f : 0.0f, k.k35))
        repaintArea (limiterSwitch.getBounds());

    for (size_t i = 0; i < faders.size(); ++i)
        if (approach (limiter.faderValues[i], (float) faders[i].getValue(), k.k35))
            repaintArea (faders[i].getBounds());

    for (size_t i = 0; i < dials.size(); ++i)
    {
        auto& dial = dials[i];
        auto& motion = anim.dials[i];
        // Both results are stored first, because joining the calls with || would skip the
        // pointer's step whenever the glow moved.
        const auto glowMoved = approach (motion.pressGlow, dial.leftPressed ? 1.0f : 0.0f, k.k35);
        const auto pointerMoved = approach (motion.proportionSmoothed, (float) dial.valueToProportionOfLength (dial.getValue()), k.k35);

        // INPUT and OUTPUT have no plate or section switch, so they stop here and keep their
        // enableAmount.
        if (i < (size_t) layout::firstSectionDial)
        {
            if (glowMoved || pointerMoved)
                repaintArea (dial.getBounds());

            continue;
        }

        const auto section = i - (size_t) layout::firstSectionDial;
        // A dial without a switch parameter short-circuits here and its enableAmount stays
        // untouched.
        const auto enableMoved = dial.enableParameter != nullptr
                              && approach (motion.enableAmount, dial.enableParameter->getValue(), k.k75);
        const auto valueMoved = approach (motion.valueSmoothed, (float) dial.getValue(), k.k45);

        // The column holds the plate, so a moving switch repaints both at once.
        if (enableMoved)
            repaintArea (designRect (layout::sectionColumns[section]));
        else if (valueMoved)
            repaintArea (plateRects[section]);

        if (glowMoved || pointerMoved)
            repaintArea (dial.getBounds());
    }
}

std::array<juce::Rectangle<int>, numSectionDisplays> ZarelEditor::driftAreas()
{
    std::array<juce::Rectangle<int>, numSectionDisplays> areas;

    for (auto section : { sheenDisplay, densityDisplay })
    {
        const auto& motion = anim.dials[(size_t) (section + layout::firstSectionDial)];
        const displays::SectionView view { section, plateRects[(size_t) section], getLocalBounds(),
                                           motion.valueSmoothed, motion.enableAmount };
        // What the area depends on: most ticks ask again for the same one.
        const DriftAreaKey key { view.plate, view.amount,
                                 section == sheenDisplay ? anim.sunRotation : anim.densityAngle,
                                 section == sheenDisplay ? anim.highSmoothed : anim.beatDecay };
        // One slot per display. While amount and glow hold still, the area computed after one
        // tick's step answers the next tick's first call.
        auto& known = knownDriftAreas[section == sheenDisplay ? 0 : 1];

        if (! (known.first == key))
            known = { key, displays::driftArea (view, anim) };

        areas[(size_t) section] = known.second;
    }

    return areas;
}

std::array<SectionMotion, numSectionDisplays> ZarelEditor::sectionDisplayMotion() const noexcept
{
    std::array<SectionMotion, numSectionDisplays> motion;

    // Section 0 reads the first dial after INPUT and OUTPUT, the same offset advanceControls()
    // subtracts.
    for (size_t section = 0; section < motion.size(); ++section)
    {
        const auto& dial = anim.dials[section + (size_t) layout::firstSectionDial];
        motion[section] = { dial.enableAmount, dial.valueSmoothed };
    }

    return motion;
}
