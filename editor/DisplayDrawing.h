#pragma once

#include "dsp/AnalysisReader.h"
#include "editor/AnimationState.h"

#include <juce_graphics/juce_graphics.h>
#include <array>

/** Drawing of the five animated section displays and the playing card. Pure
    functions of the animation state: they keep nothing, read nothing from the
    processor and create no image. Message thread (paint). */
namespace velvet::displays
{
/** The prepared pictures the displays draw with; any of them may be invalid
    (a missing resource), in which case that picture is simply left out. */
struct Pictures
{
    const std::array<juce::Image, numSectionDisplays>& platePieces;
    const std::array<juce::Image, 2>& reelPieces;
    const juce::Image& lampUnlit;
    const juce::Image& lampLit;
    const std::array<juce::Image, 36>& sunFrames;
    const std::array<juce::Image, 36>& paleSunFrames;
    const juce::Image& sunspotMask;
    /** The film again at a smaller size, drawn while the sun is no larger
        than these frames (so no frame shrinks by more than half). */
    const std::array<juce::Image, 36>& halfSunFrames;
    const std::array<juce::Image, 36>& halfPaleSunFrames;
};

/** The sun's diameter at full amount, as a share of its plate's height. */
inline constexpr float sunDiameterAtFull = 0.88f;
/** The largest sunspot's width and height, as shares of the sun's diameter. */
inline constexpr float sunspotWidthOfSun = 0.45f * 0.425f, sunspotHeightOfSun = 0.3f * 0.425f;

/** What one section display shows. */
struct SectionView
{
    SectionDisplay section = bodyDisplay;
    juce::Rectangle<int> plate;        // window pixels
    juce::Rectangle<int> window;       // the whole window (sets the design scale)
    float amount = 0.0f;               // the dial's smoothed value, 0..1
    float on = 1.0f;                   // the dial's smoothed switch, 0..1
};

/** One section display inside its plate: the content at the switch's opacity
    and "OFF" over it while the section is (partly) off. */
void drawSection (juce::Graphics&, const SectionView&, const AnimationState&,
                  const AnalysisReader::History& history, const Pictures&, const juce::Font& offFont);

/** Where the SHEEN sun (its film's square at its rotation, the spots within
    it, its glow) or the DENSITY particles with their halos are drawn, in
    window pixels, inside the plate; empty for the other displays and when
    nothing is drawn. Between two resting steps only this part of the plate
    changes, and painting just this area draws it as a whole paint does. */
juce::Rectangle<int> driftArea (const SectionView&, const AnimationState&);

/** The card in its area at clock value cardClock (seconds into the cycle). */
void drawCard (juce::Graphics&, juce::Rectangle<float> cardBox, juce::Rectangle<int> cardArea,
               float cardClock, const juce::Image& cardFace, const juce::Image& cardBack);

/** 0..1 easing with zero first and second derivative at both ends. */
inline float smootherstep (float x) noexcept { return x * x * x * (x * (6.0f * x - 15.0f) + 10.0f); }
} // namespace velvet::displays
