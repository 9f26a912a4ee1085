#include "editor/AnimationSteps.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velvet
{
namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr double freshDataMs = 125.0;
    constexpr double clipHoldMs = 180.0;
    constexpr double blinkLengthMs = 110.0;
    // The meter ignores moves of its target smaller than this, so that a
    // steady gain reduction with a little jitter does not repaint every tick.
    constexpr float meterDeadBand = 0.003f;

    float factorFor (double dt, double tau) noexcept
    {
        return (float) (1.0 - std::exp (-dt / tau));
    }

    float clampUnit (float x) noexcept
    {
        return juce::jlimit (0.0f, 1.0f, x);
    }
}

bool approach (float& value, float target, float factor) noexcept
{
    if (value == target)
        return false;

    const auto before = value;
    value += (target - value) * factor;

    if (std::abs (target - value) < 0.002f)
        value = target;

    return value != before;
}

bool approach (float& value, float target, float risingFactor, float fallingFactor) noexcept
{
    return approach (value, target, target > value ? risingFactor : fallingFactor);
}

TickFactors TickFactors::forSeconds (double dt) noexcept
{
    TickFactors k;
    k.dt = dt;
    k.k35 = factorFor (dt, 0.035);
    k.k45 = factorFor (dt, 0.045);
    k.k75 = factorFor (dt, 0.075);
    return k;
}

double tickSeconds (double nowMs, double lastTickMs) noexcept
{
    return juce::jlimit (0.0, 0.05, (nowMs - lastTickMs) * 0.001);
}

float beatsPerSecond (float hostBpm) noexcept
{
    return hostBpm > 0.0f ? juce::jlimit (0.25f, 5.0f, hostBpm / 60.0f) : 0.9f;
}

bool cardTurning (float t) noexcept
{
    const auto u = t - cardCycle::turnStart;
    return (u >= 0.0f && u < cardCycle::turnLength) || u >= cardCycle::turnBackStart - cardCycle::turnStart;
}

bool cardNeedsRepaint (float before, float after) noexcept
{
    // The last frame of a turn must still be drawn at rest, so crossing the
    // end of the first turn (either way) repaints too.
    const auto restAfterTurn = cardCycle::turnStart + cardCycle::turnLength;
    return cardTurning (before) || cardTurning (after) || ((before >= restAfterTurn) != (after >= restAfterTurn));
}

AnalysisChanges advanceAnalysis (AnimationState& s, AnalysisRecord& record,
                                 AnalysisReader::History& history, std::int32_t& lastCounter, double& lastDataMs,
                                 double now, const TickFactors& k) noexcept
{
    AnalysisChanges changes;
    const auto dt = k.dt;

    // The counter is read first: every field read after a new value belongs
    // to that chunk or a newer one.
    changes.newData = AnalysisReader::takeNewCounter (record, lastCounter);
    const auto hostPhase = record.hostBeatPhase.load (std::memory_order_relaxed);

    if (changes.newData)
    {
        lastDataMs = now;

        if (hostPhase >= 0.0f)
            s.beatPhase = hostPhase;

        AnalysisReader::copyHistory (record, history);
    }

    const auto fresh = now - lastDataMs < freshDataMs;
    const auto readFresh = [fresh] (const std::atomic<float>& field)
    {
        return fresh ? field.load (std::memory_order_relaxed) : 0.0f;
    };
    const auto level = readFresh (record.level);
    const auto high = readFresh (record.highBand);
    const auto low = readFresh (record.lowBand);
    const auto mid = readFresh (record.midBand);

    // Level and transient
    const auto levelTarget = juce::jlimit (0.0f, 1.0f, 1.75f * std::sqrt (std::max (0.0f, level - 0.0006f)));
    s.transient = std::max (s.transient * (float) std::exp (-dt / 0.11), std::max (0.0f, levelTarget - s.levelSmoothed));
    changes.levelChanged = approach (s.levelSmoothed, levelTarget, k.k45, k.k75);

    approach (s.highSmoothed, juce::jlimit (0.0f, 1.0f, (high - 0.0015f) * 8.0f), k.k35, k.k75);

    // Badge glow: lights on mid-heavy onsets against the slow mid average.
    auto onset = 0.0f;

    if (mid > 0.025f && mid > 0.85f * low && mid > 1.15f * high)
        onset = juce::jlimit (0.0f, 1.0f, (mid - 1.55f * s.midAverage) * 10.0f);

    approach (s.midAverage, mid, factorFor (dt, 0.13));
    changes.badge = approach (s.badgeGlow, onset, k.k35, k.k75);

    // Badge lamp blink at random intervals
    if (s.nextBlinkMs <= 0.0)
        s.nextBlinkMs = now + 3300.0 + 2300.0 * s.random.nextDouble();

    if (s.nextBlinkMs <= now)
    {
        s.blinkUntilMs = now + blinkLengthMs;
        s.nextBlinkMs = now + 6500.0 + 9000.0 * s.random.nextDouble();
    }

    const auto blinking = now < s.blinkUntilMs;
    changes.badge = approach (s.badgeBlink, blinking ? 1.0f : 0.0f, blinking ? k.k35 : k.k75) || changes.badge;

    // Card clock
    const auto oldCard = s.cardClock;

    if (s.cardStartMs <= 0.0)
        s.cardStartMs = now;

    s.cardClock = (float) std::fmod ((now - s.cardStartMs) * 0.001, (double) cardCycle::length);
    changes.card = cardNeedsRepaint (oldCard, s.cardClock);

    // Clip lamp: each clip event is consumed once and held long enough to see.
    if (AnalysisReader::consumeClip (record))
        s.clipHoldUntilMs = now + clipHoldMs;

    const auto holding = now < s.clipHoldUntilMs;
    changes.clipLamp = approach (s.clipLamp, holding ? 1.0f : 0.0f, holding ? k.k35 : k.k75);

    // Tempo and beat
    changes.beatsPerSecond = beatsPerSecond (record.hostBpm.load (std::memory_order_relaxed));

    if (! changes.newData || hostPhase < 0.0f)
        s.beatPhase = std::fmod (s.beatPhase + changes.beatsPerSecond * (float) dt, 1.0f);

    const auto v = 0.5f + 0.5f * std::cos (twoPi * s.beatPhase);
    changes.beatPulseChanged = approach (s.beatPulse, (0.86f * v * v + 0.14f) * s.levelSmoothed, k.k45);
    changes.bodyPulseChanged = approach (s.bodyPulse, (0.72f * v * v + 0.28f) * juce::jlimit (0.0f, 1.0f, (low - 0.002f) * 5.5f), k.k45);
    approach (s.beatDecay, std::exp (-8.0f * s.beatPhase) * s.levelSmoothed, k.k35);

    return changes;
}

namespace
{
    struct Drift
    {
        bool moves = true;
        float seconds = 0.0f;
        bool only = false;   // resting on this tick and on the one before
    };

    /** How the sun and the sphere step this tick. With no programme they keep
        drifting at their resting pace, slowly enough (under a pixel per 30th
        of a second at the largest size) that they step on every other tick,
        each step as long as two: the same motion for half the painting. */
    Drift driftStep (AnimationState& s, float dt, bool anyTurns) noexcept
    {
        const auto resting = s.levelSmoothed == 0.0f && s.highSmoothed == 0.0f && s.beatDecay == 0.0f;
        const auto restedBefore = std::exchange (s.restedLastTick, resting);

        if (! anyTurns || ! resting)
        {
            s.driftStepHeld = false;
            s.heldDriftSeconds = 0.0f;
            return { true, dt };
        }

        if (s.driftStepHeld)
        {
            s.driftStepHeld = false;
            s.heldDriftSeconds += dt;
            return { false, 0.0f };
        }

        const Drift step { true, dt + s.heldDriftSeconds, restedBefore };
        s.driftStepHeld = true;
        s.heldDriftSeconds = 0.0f;
        return step;
    }
}

DisplayChanges advanceDisplays (AnimationState& s, const AnalysisChanges& analysis,
                                const std::array<SectionMotion, numSectionDisplays>& sections,
                                float gainReduction, const TickFactors& k) noexcept
{
    DisplayChanges changes;
    const auto dt = (float) k.dt;
    const auto isOn = [&] (SectionDisplay d) { return sections[(size_t) d].enableAmount > 0.001f; };

    changes.plate[bodyDisplay] = isOn (bodyDisplay) && analysis.bodyPulseChanged;

    changes.plate[attackDisplay] = isOn (attackDisplay)
                                   && (analysis.levelChanged || (analysis.newData && s.levelSmoothed > 0.003f));

    const auto sheen = sections[sheenDisplay].valueSmoothed;
    const auto sunTurns = isOn (sheenDisplay) && sheen > 0.001f;
    const auto sphereTurns = isOn (densityDisplay) && sections[densityDisplay].valueSmoothed > 0.001f;
    const auto drift = driftStep (s, dt, sunTurns || sphereTurns);
    changes.driftOnly = drift.only;

    if (sunTurns && drift.moves)
    {
        s.sunFrame = std::fmod (s.sunFrame + (2.0f * sheen + 2.5f + 2.0f * s.highSmoothed) * drift.seconds, 32.0f);
        s.sunRotation = std::fmod (s.sunRotation + (0.017f * sheen + 0.005f) * drift.seconds, twoPi);
        s.spotAngle = std::fmod (s.spotAngle + 0.22f * drift.seconds, twoPi);
        changes.plate[sheenDisplay] = true;
    }

    if (sphereTurns && drift.moves)
    {
        s.densityAngle += (1.15f * s.levelSmoothed + 0.24f + 0.55f * s.beatDecay) * drift.seconds;
        changes.plate[densityDisplay] = true;
    }

    const auto& tape = sections[tapeDisplay];
    approach (s.reelSpeed, tape.enableAmount * tape.valueSmoothed * s.levelSmoothed * (3.0f * analysis.beatsPerSecond + 3.5f), k.k75);

    if (isOn (tapeDisplay) && (s.reelSpeed > 0.001f || analysis.levelChanged || analysis.beatPulseChanged))
    {
        s.reelAngle = std::fmod (s.reelAngle + s.reelSpeed * dt, twoPi);
        changes.plate[tapeDisplay] = true;
    }

    // Meter: fast attack, slower release. Moves of the target inside the dead
    // band are ignored, and the value lands exactly on its target once it is
    // inside it, so the meter always comes back to rest.
    const auto g = std::isfinite (gainReduction) ? juce::jlimit (0.0f, 1.0f, gainReduction) : 0.0f;

    if (std::abs (g - s.grSmoothed) > meterDeadBand)
    {
        const auto tau = g > s.grSmoothed ? 0.019 : 0.105;
        auto next = s.grSmoothed + (g - s.grSmoothed) * factorFor (k.dt, tau);

        if (std::abs (g - next) <= meterDeadBand)
            next = g;

        changes.meter = next != s.grSmoothed;
        s.grSmoothed = next;
    }

    return changes;
}
} // namespace velvet
