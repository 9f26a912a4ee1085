#pragma once

#include "dsp/AnalysisReader.h"
#include "editor/AnimationState.h"

#include <array>

namespace velvet
{
/** Moves value toward target by the fraction factor and snaps it onto the
    target once it is closer than 0.002. Returns whether the value changed. */
bool approach (float& value, float target, float factor) noexcept;

/** approach with one factor while rising and another while falling. */
bool approach (float& value, float target, float risingFactor, float fallingFactor) noexcept;

/** Length of the tick in seconds from the previous tick's time; a stall counts
    as at most 50 ms so that nothing jumps after the window was blocked. */
double tickSeconds (double nowMs, double lastTickMs) noexcept;

/** Beats per second the animations run at: the host tempo within 0.25..5,
    or 0.9 when the host gives no tempo. */
float beatsPerSecond (float hostBpm) noexcept;

/** Length of the playing card's cycle and its phases, in seconds. */
namespace cardCycle
{
    inline constexpr float length = 24.78f;
    inline constexpr float turnStart = 20.0f;
    inline constexpr float turnLength = 0.64f;
    inline constexpr float turnBackStart = 24.14f;
}

/** Whether the card moves at clock value t (during either turn). */
bool cardTurning (float t) noexcept;

/** Whether the card area must be redrawn when its clock goes from before to after. */
bool cardNeedsRepaint (float before, float after) noexcept;

/** What the analysis half of a tick moved, for the repaint decisions. */
struct AnalysisChanges
{
    bool newData = false;       // a new update counter was seen
    bool levelChanged = false;
    bool beatPulseChanged = false;
    bool bodyPulseChanged = false;
    bool badge = false;         // glow or blink moved
    bool card = false;
    bool clipLamp = false;
    float beatsPerSecond = 0.9f;
};

/** Reads the published analysis and advances levels, bands, badge, card clock,
    clip lamp and beat for one tick at time nowMs (the timer's steps from the
    new-data check to the beat pulses). Consumes the record's clip flag. */
AnalysisChanges advanceAnalysis (AnimationState& state, AnalysisRecord& record,
                                 AnalysisReader::History& history, std::int32_t& lastCounter, double& lastDataMs,
                                 double nowMs, const TickFactors& k) noexcept;

/** Which display plates and whether the meter must be redrawn after this tick. */
struct DisplayChanges
{
    std::array<bool, numSectionDisplays> plate {};
    bool meter = false;
    /** The sun and the sphere stepped by their resting drift alone: with no
        programme on this tick nor on the one before, their glow, size and
        brightness are as last drawn and only where they lie has moved. */
    bool driftOnly = false;
};

/** Advances the five displays' motion and the gain-reduction meter for one tick
    (sections in panel order BODY, TAPE, SHEEN, ATTACK, DENSITY). */
DisplayChanges advanceDisplays (AnimationState& state, const AnalysisChanges& analysis,
                                const std::array<SectionMotion, numSectionDisplays>& sections,
                                float gainReduction, const TickFactors& k) noexcept;
} // namespace velvet
