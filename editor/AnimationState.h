#pragma once

#include "editor/PanelLayout.h"

#include <juce_core/juce_core.h>
#include <array>

namespace velvet
{
/** A dial's moving values: advanced by the timer, bumped by a press, drawn by
    the dial. INPUT and OUTPUT keep enableAmount at 1. */
struct DialMotion
{
    float enableAmount = 1.0f;        // smoothed section switch, 0..1
    float pressGlow = 0.0f;           // press animation, 0..1
    float valueSmoothed = 0.0f;       // smoothed slider value
    float proportionSmoothed = 0.0f;  // smoothed pointer position, 0..1
};

/** The limiter's moving values. */
struct LimiterMotion
{
    float onAmount = 0.0f;                 // smoothed switch, 0 off .. 1 on
    float flash = 0.0f;                    // click and press flash, 0..1
    std::array<float, 2> faderValues {};   // where the threshold and release caps are drawn
};

/** Everything the editor's 60 Hz timer advances between ticks and the panel
    displays draw from. Message thread only. Times ending in Ms are
    milliseconds of juce::Time::getMillisecondCounterHiRes. */
struct AnimationState
{
    float levelSmoothed = 0.0f;   // programme level, 0..1
    float transient = 0.0f;       // decaying rise of the level
    float beatPhase = 0.0f;       // 0..1
    float beatPulse = 0.0f;       // level modulated by the beat
    float reelSpeed = 0.0f;       // tape reels, radians per second
    float sunFrame = 0.0f;        // position in the sun film, 0..32
    float highSmoothed = 0.0f;    // high-band energy, 0..1
    float beatDecay = 0.0f;       // level times a decaying beat envelope
    float densityAngle = 0.0f;    // density sphere rotation, radians, unbounded
    float clipLamp = 0.0f;        // 0..1
    float bodyPulse = 0.0f;       // low-band energy modulated by the beat
    float midAverage = 0.0f;      // slow average of the mid band
    float badgeGlow = 0.0f;       // 0..1
    float spotAngle = -0.45f;     // sunspot drift, radians
    float cardClock = 0.0f;       // seconds into the card cycle, 0..24.78
    float sunRotation = 0.0f;     // radians
    double clipHoldUntilMs = 0.0;
    float reelAngle = 0.0f;       // radians
    float grSmoothed = 0.0f;      // gain reduction shown by the meter
    float grTaken = 0.0f;         // deepest reduction the last take found, the meter's target
    double lastTickMs = 0.0;
    double cardStartMs = 0.0;     // 0: the card cycle has not started yet
    juce::Random random;          // seeded randomly at construction
    double nextBlinkMs = 0.0;     // badge lamp blink schedule; 0: not planned yet
    double blinkUntilMs = 0.0;
    float badgeBlink = 0.0f;      // 0..1
    bool driftStepHeld = false;   // with no programme, the sun and sphere skip this tick
    float heldDriftSeconds = 0.0f; // the skipped tick's time, taken by the next step
    bool restedLastTick = false;  // the previous tick found no programme moving the displays

    std::array<DialMotion, layout::numDials> dials;   // INPUT, OUTPUT, then the sections in panel order
    LimiterMotion limiter;
};

/** The smoothing fractions of one tick: 1 - e^(-dt / tau) for the three time
    constants the panel animates with. */
struct TickFactors
{
    double dt = 0.0;      // seconds
    float k35 = 0.0f;     // 35 ms
    float k45 = 0.0f;     // 45 ms
    float k75 = 0.0f;     // 75 ms

    static TickFactors forSeconds (double dt) noexcept;
};

/** A section display as the timer sees it: its smoothed switch and amount. */
struct SectionMotion
{
    float enableAmount = 1.0f;
    float valueSmoothed = 0.0f;
};

enum SectionDisplay { bodyDisplay = 0, tapeDisplay, sheenDisplay, attackDisplay, densityDisplay, numSectionDisplays };
} // namespace velvet
