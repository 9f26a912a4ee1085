/*
 * Tests the per-tick arithmetic of the editor's animation without opening an editor or waiting for
 * real time. Each tick turns elapsed time into smoothing factors. advanceAnalysis then moves the
 * shared AnimationState towards the values in an AnalysisRecord, and advanceDisplays moves the
 * pictures and the meter from that state. Both return flags for what has to be repainted, and the
 * tests check those flags as closely as the values, since a missing one freezes a picture and a
 * needless one costs drawing time. The clock is a plain number that the tests advance themselves.
 */
#include "editor/AnimationSteps.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using namespace velvet;

namespace
{
constexpr double tickMs = 1000.0 / 60.0;

/** The analysis half of the timer driven at 60 Hz with a record the test writes. */
struct AnalysisDriver
{
    AnimationState state;
    AnalysisRecord record;
    AnalysisReader::History history {};
    std::int32_t lastCounter = 0;
    // Far enough before `now` that the record counts as stale until the first publish.
    double lastDataMs = -1000.0;
    double now = 10000.0;
    AnalysisChanges last;

    // Without this the first tick would measure the gap from the state's initial time instead of
    // one tick.
    AnalysisDriver() { state.lastTickMs = now; }

    /** A chunk arrives: the fields are written, then the counter moves. */
    void publish (float level, float low = 0.0f, float mid = 0.0f, float high = 0.0f)
    {
        // The counter is what marks the data as new, so it moves last: a reader that sees the new
        // count then finds the matching fields.
        record.level = level;
        record.lowBand = low;
        record.midBand = mid;
        record.highBand = high;
        record.updateCounter.fetch_add (1);
    }

    AnalysisChanges tick (double ms = tickMs)
    {
        now += ms;
        // The factors come from the limited tick length, while `now` moves by the full amount. A
        // tick of 60 ms therefore ages the data by 60 ms but smooths by only 50 ms.
        const auto k = TickFactors::forSeconds (tickSeconds (now, state.lastTickMs));
        state.lastTickMs = now;
        last = advanceAnalysis (state, record, history, lastCounter, lastDataMs, now, k);
        return last;
    }

    void run (double seconds, bool withData = false, float level = 0.0f)
    {
        // The small tolerance absorbs the rounding of the repeated addition: half a second is 30
        // ticks, and a sum ending just below 500 must not add another.
        for (double t = 0.0; t < seconds * 1000.0 - 1.0e-6; t += tickMs)
        {
            // Publishing comes before the tick, so each tick of such a run finds fresh data.
            if (withData)
                publish (level, level, level * 0.5f, level * 0.3f);
            tick();
        }
    }
};
} // namespace

TEST (Smoothing, ApproachSnapsOntoItsTargetAndReportsMoves)
{
    auto v = 0.0f;
    EXPECT_TRUE (approach (v, 1.0f, 0.5f));
    EXPECT_FLOAT_EQ (v, 0.5f);

    // The remaining distance of 0.0015 is already under the limit. Without the snap the value
    // would creep towards 1 and keep asking for repaints.
    v = 0.9985f;
    EXPECT_TRUE (approach (v, 1.0f, 0.1f));
    EXPECT_EQ (v, 1.0f) << "closer than 0.002 snaps";
    EXPECT_FALSE (approach (v, 1.0f, 0.5f)) << "a value on its target does not move";

    auto w = 0.5f;
    // The fall covers a tenth of the distance: 0.5 - 0.1 * 0.5 = 0.45. The rising factor of 0.9
    // would have given 0.05.
    EXPECT_TRUE (approach (w, 0.0f, 0.9f, 0.1f)) << "falling uses the second factor";
    EXPECT_FLOAT_EQ (w, 0.45f);
}

TEST (Smoothing, TickFactorsFollowTheTimeConstants)
{
    // Each factor is 1 - exp (-t / T), the share of the remaining distance covered in time t. A
    // tick as long as its time constant covers about 63 %, and the shorter constants cover more:
    // about 88 % for 35 ms and 81 % for 45 ms.
    const auto k = TickFactors::forSeconds (0.075);
    EXPECT_NEAR (k.k75, 1.0 - std::exp (-1.0), 1e-6);
    EXPECT_NEAR (k.k35, 1.0 - std::exp (-0.075 / 0.035), 1e-6);
    EXPECT_NEAR (k.k45, 1.0 - std::exp (-0.075 / 0.045), 1e-6);
}

TEST (TickLength, StallsCountAsFiftyMillisecondsAndTimeNeverRunsBack)
{
    struct Case { double now, last, expected; };
    // In order: an ordinary tick, a two-second stall cut to 50 ms, a gap exactly on the limit, and
    // a clock that went back by 100 ms and counts as no time.
    for (auto c : { Case { 1016.0, 1000.0, 0.016 }, Case { 3000.0, 1000.0, 0.05 },
                    Case { 1050.0, 1000.0, 0.05 }, Case { 900.0, 1000.0, 0.0 } })
        EXPECT_NEAR (tickSeconds (c.now, c.last), c.expected, 1e-12) << "gap " << c.now - c.last << " ms";
}

TEST (Beat, TempoIsTheHostsWithinLimitsOrANeutralPace)
{
    struct Case { float bpm, beatsPerSecond; };
    // Beats per second are bpm / 60, held between 0.25 (15 bpm) and 5 (300 bpm). Zero and negative
    // tempos mean that there is none, and they take 0.9 instead of the lower limit.
    for (auto c : { Case { 0.0f, 0.9f }, Case { -20.0f, 0.9f }, Case { 120.0f, 2.0f }, Case { 300.0f, 5.0f },
                    Case { 900.0f, 5.0f }, Case { 15.0f, 0.25f }, Case { 3.0f, 0.25f } })
        EXPECT_FLOAT_EQ (beatsPerSecond (c.bpm), c.beatsPerSecond) << c.bpm << " bpm";
}

TEST (Beat, PhaseRunsAtTheTempoWithoutTransport)
{
    struct Case { float bpm; double seconds; float phase; };
    // The durations keep each phase below 1, so no wrap hides an error. The last case shows the
    // lower limit at work: 10 bpm runs as 15, and 0.25 * 2 s = 0.5.
    for (auto c : { Case { 0.0f, 1.0, 0.9f }, Case { 300.0f, 0.1, 0.5f }, Case { 600.0f, 0.1, 0.5f },
                    Case { 15.0f, 1.0, 0.25f }, Case { 10.0f, 2.0, 0.5f } })
    {
        AnalysisDriver d;
        d.record.hostBpm = c.bpm;
        d.record.hostBeatPhase = -1.0f; // stopped: the phase runs on its own even with data
        d.run (c.seconds, true, 0.2f);
        EXPECT_NEAR (d.state.beatPhase, c.phase, 1e-3) << c.bpm << " bpm";
    }
}

TEST (Beat, AHostPhaseArrivingWithNewDataIsTakenAsItIs)
{
    AnalysisDriver d;
    d.record.hostBpm = 120.0f;
    d.record.hostBeatPhase = 0.37f;
    d.publish (0.1f);
    d.tick();
    EXPECT_FLOAT_EQ (d.state.beatPhase, 0.37f);

    d.tick(); // no new chunk: the phase runs on at 2 beats per second
    // One tick at 2 beats per second adds 2 / 60 = 0.033, giving about 0.403. The host's phase in
    // the record is old by now and must not be taken a second time.
    EXPECT_NEAR (d.state.beatPhase, 0.37f + 2.0f / 60.0f, 1e-5);
}

TEST (Freshness, LevelBandsAndTransientFallToZeroWhenTheAudioStops)
{
    AnalysisDriver d;
    // Half a second lets the level settle on its target. The comparison with the held level below
    // relies on that, because a level still rising would move during the held ticks.
    d.run (0.5, true, 0.4f);
    // These make sure there is something to fall, or the zeros further down would prove nothing.
    ASSERT_GT (d.state.levelSmoothed, 0.5f);
    ASSERT_GT (d.state.highSmoothed, 0.0f);
    ASSERT_GT (d.state.bodyPulse, 0.0f);

    // Up to 125 ms after the last chunk the published values still count.
    const auto heldLevel = d.state.levelSmoothed;
    d.tick (60.0);
    d.tick (60.0);
    EXPECT_FLOAT_EQ (d.state.levelSmoothed, heldLevel);
    d.tick (10.0); // 130 ms: stale
    EXPECT_LT (d.state.levelSmoothed, heldLevel);

    // Exact zeros are possible because smoothed values snap onto their target. The transient is
    // only required to become negligible.
    d.run (2.0);
    EXPECT_EQ (d.state.levelSmoothed, 0.0f);
    EXPECT_EQ (d.state.highSmoothed, 0.0f);
    EXPECT_EQ (d.state.beatPulse, 0.0f);
    EXPECT_EQ (d.state.bodyPulse, 0.0f);
    EXPECT_EQ (d.state.beatDecay, 0.0f);
    EXPECT_EQ (d.state.midAverage, 0.0f);
    EXPECT_LT (d.state.transient, 1.0e-3f);

    // With everything at rest, another tick must ask for no repaint.
    d.tick();
    EXPECT_FALSE (d.last.levelChanged || d.last.beatPulseChanged || d.last.bodyPulseChanged || d.last.newData);
}

TEST (Freshness, NewDataCopiesTheHistoryOldestFirst)
{
    AnalysisDriver d;
    // 300 writes into 256 slots overwrite entries 0 to 43. The oldest survivor is entry 44, still
    // in slot 44, and the newest is entry 299, in slot 43. The copy has to start in the middle of
    // the ring and wrap round.
    for (int k = 0; k < 300; ++k)
        d.record.historyRing[(size_t) (k % 256)] = (float) k * 0.001f;
    d.record.historyWriteCount = 300;
    d.publish (0.1f);
    d.tick();
    EXPECT_FLOAT_EQ (d.history[0], 0.044f);
    EXPECT_FLOAT_EQ (d.history[255], 0.299f);
}

TEST (ClipLamp, AnEventShorterThanATickLightsTheLampForAtLeast180Ms)
{
    AnalysisDriver d;
    d.tick();
    // Only the flag is set and the counter stays put, so the lamp must react without new data.
    d.record.clipFlag = 1;
    d.tick();
    EXPECT_TRUE (d.last.clipLamp);
    EXPECT_EQ (d.record.clipFlag.load(), 0) << "the flag is consumed";
    const auto start = d.now;

    auto previous = d.state.clipLamp;
    // Stops at the last tick before the 180 ms are over: ten ticks, or about 167 ms.
    while (d.now + tickMs < start + 180.0)
    {
        d.tick();
        EXPECT_GE (d.state.clipLamp, previous) << "still rising " << d.now - start << " ms after the clip";
        previous = d.state.clipLamp;
    }
    EXPECT_GT (d.state.clipLamp, 0.9f);

    d.run (0.1);
    EXPECT_LT (d.state.clipLamp, previous) << "falls once the hold is over";
    EXPECT_GT (d.state.clipLamp, 0.0f) << "and fades rather than going dark at once";
    d.run (1.0);
    EXPECT_EQ (d.state.clipLamp, 0.0f);
    EXPECT_FALSE (d.last.clipLamp);
}

TEST (Badge, BlinksFirstAfter3300To5600MsThenEvery6500To15500MsFor110Ms)
{
    for (juce::int64 seed = 1; seed <= 12; ++seed)
    {
        AnalysisDriver d;
        d.state.random.setSeed (seed * 7919);
        // The waiting time counts from the first tick, not from the construction of the state.
        const auto opened = d.now + tickMs;

        std::vector<double> blinks;
        auto previousUntil = d.state.blinkUntilMs;
        auto peak = 0.0f;

        // A minute is enough for four blinks even with the longest waits: 5.6 + 3 * 15.5 = 52.1 s.
        while (d.now < opened + 60000.0)
        {
            d.tick();
            peak = std::max (peak, d.state.badgeBlink);

            // A changed end time is the sign of a new blink, whether or not the lamp has visibly
            // brightened yet.
            if (d.state.blinkUntilMs != previousUntil)
            {
                EXPECT_DOUBLE_EQ (d.state.blinkUntilMs - d.now, 110.0);
                blinks.push_back (d.now);
                previousUntil = d.state.blinkUntilMs;
            }
        }

        ASSERT_GE (blinks.size(), 4u) << "seed " << seed;
        EXPECT_GE (blinks[0] - opened, 3300.0) << "seed " << seed;
        // A blink can begin only on a tick, so it may come up to one tick after its due time but
        // never before it. The upper limits allow for that and the lower ones do not.
        EXPECT_LT (blinks[0] - opened, 5600.0 + tickMs) << "seed " << seed;

        for (size_t i = 1; i < blinks.size(); ++i)
        {
            EXPECT_GE (blinks[i] - blinks[i - 1], 6500.0) << "seed " << seed;
            EXPECT_LT (blinks[i] - blinks[i - 1], 15500.0 + tickMs) << "seed " << seed;
        }

        EXPECT_GT (peak, 0.9f) << "a blink lights the lamp";
    }
}

TEST (Badge, GlowsOnMidHeavyOnsetsOnly)
{
    struct Case { float low, mid, high; bool glows; };
    // In order: a clear mid onset, one drowned by the lows, one with highs almost as strong as the
    // mids, and one too faint to count.
    for (auto c : { Case { 0.02f, 0.2f, 0.02f, true }, Case { 0.3f, 0.2f, 0.02f, false },
                    Case { 0.02f, 0.2f, 0.19f, false }, Case { 0.0f, 0.02f, 0.0f, false } })
    {
        // A new driver for each case, so that no earlier mid level or glow has a part in the
        // result.
        AnalysisDriver d;
        d.publish (0.2f, c.low, c.mid, c.high);
        d.tick();
        EXPECT_EQ (d.state.badgeGlow > 0.0f, c.glows) << "low " << c.low << " mid " << c.mid << " high " << c.high;
        EXPECT_EQ (d.last.badge, c.glows);
    }
}

TEST (Card, CycleIsFaceTurnBackTurnOver24p78Seconds)
{
    struct Case { float t; bool turning; };
    // The times lie on either side of the four borders: 20 s of face, 0.64 s of turn, 3.5 s of
    // back and 0.64 s of turn, 24.78 s in all.
    for (auto c : { Case { 0.0f, false }, Case { 19.99f, false }, Case { 20.0f, true }, Case { 20.63f, true },
                    Case { 20.65f, false }, Case { 24.13f, false }, Case { 24.14f, true }, Case { 24.77f, true } })
        EXPECT_EQ (cardTurning (c.t), c.turning) << "t " << c.t;

    AnalysisDriver d;
    std::vector<float> clocks;
    auto repaints = 0;

    // 26 s is one full cycle and about 1.2 s of the next.
    for (int i = 0; i < 60 * 26; ++i)
    {
        d.tick();
        clocks.push_back (d.state.cardClock);
        repaints += d.last.card ? 1 : 0;
    }

    // The 1200th tick reads 1199 ticks of time, because the first one reads zero.
    EXPECT_NEAR (clocks[60 * 20 - 1], 20.0f - (float) (tickMs / 1000.0), 1e-3f) << "the cycle starts at the first tick";
    EXPECT_LT (clocks.back(), 2.0f) << "wraps after 24.78 s";
    // Only the two 0.64 s turns repaint, plus the frame that comes to rest.
    EXPECT_NEAR (repaints, 2 * 0.64 * 60, 4);
}

TEST (Card, RepaintsWhileTurningAndOnceWhenComingToRest)
{
    struct Case { float before, after; bool repaint; };
    // A repaint is due if either end of the step lies in a turn, so 20.63 -> 20.646 still draws
    // the card at rest. The last case jumps over the whole second turn: neither end is turning,
    // but the face shown has changed.
    for (auto c : { Case { 10.0f, 10.016f, false }, Case { 19.99f, 20.006f, true }, Case { 20.63f, 20.646f, true },
                    Case { 20.646f, 20.662f, false }, Case { 24.13f, 24.146f, true }, Case { 24.77f, 0.006f, true },
                    Case { 0.006f, 0.022f, false }, Case { 24.0f, 1.0f, true } })
        EXPECT_EQ (cardNeedsRepaint (c.before, c.after), c.repaint) << c.before << " -> " << c.after;
}

//==============================================================================
namespace
{
std::array<SectionMotion, numSectionDisplays> sectionsAt (float enable, float amount)
{
    std::array<SectionMotion, numSectionDisplays> s;
    // Every display gets the same motion, so a test reads only the plates it is about.
    s.fill ({ enable, amount });
    return s;
}
} // namespace

TEST (Displays, SunAndSphereMoveOnlyWhileOnWithAnAmount)
{
    struct Case { float enable, amount; bool moves; };
    // The last case is a section faded out to almost nothing, which counts as off even at full
    // amount.
    for (auto c : { Case { 1.0f, 0.5f, true }, Case { 1.0f, 0.0f, false }, Case { 0.0f, 0.5f, false }, Case { 0.0005f, 1.0f, false } })
    {
        AnimationState s;
        const auto k = TickFactors::forSeconds (1.0 / 60.0);
        const auto changes = advanceDisplays (s, {}, sectionsAt (c.enable, c.amount), 0.0f, k);
        EXPECT_EQ (changes.plate[sheenDisplay], c.moves);
        EXPECT_EQ (changes.plate[densityDisplay], c.moves);
        EXPECT_EQ (s.sunFrame > 0.0f, c.moves);
        EXPECT_EQ (s.densityAngle > 0.0f, c.moves);
        // The spot starts at -0.45 rather than zero, so that is the value which shows it has not
        // moved.
        EXPECT_EQ (s.spotAngle != -0.45f, c.moves);
    }
}

TEST (Displays, WithNoProgrammeSunAndSphereStepEveryOtherTickAtTheSamePace)
{
    struct Case { float level; int steps; };
    // At rest the steps fall on ticks 0, 2, 4 and so on up to 60, which makes 31. With programme
    // all 61 ticks step.
    for (auto c : { Case { 0.0f, 31 }, Case { 0.3f, 61 } })
    {
        AnimationState s;
        s.levelSmoothed = c.level;
        const auto k = TickFactors::forSeconds (1.0 / 60.0);
        int sunSteps = 0, sphereSteps = 0;

        // An odd number of ticks, so that no held tick's time is pending at the end.
        constexpr int ticks = 61;
        // A held tick's time is added to the next step: the first step covers one tick and the
        // other 30 cover two each, 61 in all.
        for (int tick = 0; tick < ticks; ++tick)
        {
            const auto changes = advanceDisplays (s, {}, sectionsAt (1.0f, 0.5f), 0.0f, k);
            sunSteps += changes.plate[sheenDisplay] ? 1 : 0;
            sphereSteps += changes.plate[densityDisplay] ? 1 : 0;
        }

        EXPECT_EQ (sunSteps, c.steps) << "level " << c.level;
        EXPECT_EQ (sphereSteps, c.steps) << "level " << c.level;
        // The same motion either way: 3.5 film frames a second, and the
        // sphere at its resting 0.24 rad/s plus what the level adds.
        const auto seconds = (float) ticks / 60.0f;
        EXPECT_NEAR (s.sunFrame, 3.5f * seconds, 1.0e-4f) << "level " << c.level;
        EXPECT_NEAR (s.densityAngle, (0.24f + 1.15f * c.level) * seconds, 1.0e-4f) << "level " << c.level;
    }
}

TEST (Displays, OnlyARestingStepAfterARestingTickMovesTheSunAndSphereAlone)
{
    // The level falls away over the ticks; a step counts as drift alone
    // once the tick before it found no programme either.
    AnimationState s;
    const auto k = TickFactors::forSeconds (1.0 / 60.0);
    struct Tick { float level; bool steps, driftOnly; };
    // The second tick is silent and steps, but the one before it had programme, so it is not drift
    // alone. The last tick repeats this after a single tick of programme.
    const Tick ticks[] { { 0.2f, true, false }, { 0.0f, true, false }, { 0.0f, false, false }, { 0.0f, true, true },
                         { 0.0f, false, false }, { 0.0f, true, true }, { 0.1f, true, false }, { 0.0f, true, false } };

    for (size_t i = 0; i < std::size (ticks); ++i)
    {
        s.levelSmoothed = ticks[i].level;
        const auto changes = advanceDisplays (s, {}, sectionsAt (1.0f, 0.5f), 0.0f, k);
        EXPECT_EQ (changes.plate[sheenDisplay], ticks[i].steps) << "tick " << i;
        // driftOnly is read only together with a step; on a held tick its value does not matter.
        EXPECT_EQ (changes.plate[sheenDisplay] && changes.driftOnly, ticks[i].driftOnly) << "tick " << i;
    }
}

TEST (Displays, ReelsStandStillAtSpeedZeroAndTurnFasterAtHigherTempo)
{
    const auto k = TickFactors::forSeconds (1.0 / 60.0);

    AnimationState still;
    for (int i = 0; i < 120; ++i)
        EXPECT_FALSE (advanceDisplays (still, {}, sectionsAt (1.0f, 1.0f), 0.0f, k).plate[tapeDisplay]);
    EXPECT_EQ (still.reelSpeed, 0.0f) << "silence";
    EXPECT_EQ (still.reelAngle, 0.0f);

    const auto speedAt = [&] (float bpm, float amount)
    {
        AnimationState s;
        s.levelSmoothed = 0.5f;
        AnalysisChanges a;
        a.beatsPerSecond = beatsPerSecond (bpm);
        // Two seconds of ticks bring the smoothed speed within the tolerance of its target.
        for (int i = 0; i < 120; ++i)
            advanceDisplays (s, a, sectionsAt (1.0f, amount), 0.0f, k);
        return s.reelSpeed;
    };
    EXPECT_EQ (speedAt (120.0f, 0.0f), 0.0f) << "amount 0";
    // 60 bpm is one beat per second, which gives 0.5 * (3 + 3.5) = 3.25.
    EXPECT_NEAR (speedAt (60.0f, 1.0f), 0.5f * (3.0f + 3.5f), 1e-2f);
    EXPECT_GT (speedAt (240.0f, 1.0f), speedAt (60.0f, 1.0f));
}

TEST (Displays, BodyAndAttackRepaintOnlyWhenTheirMotionMovesAndTheyAreOn)
{
    const auto k = TickFactors::forSeconds (1.0 / 60.0);
    struct Case { bool bodyPulse, level, newData; float levelSmoothed, enable; bool body, attack; };
    // Body follows its pulse alone. Attack follows a level change, or new data as long as the
    // level is more than a trace: 0.2 is enough and 0.002 is not. The last case has every trigger
    // set but the section off.
    for (auto c : { Case { true, false, false, 0.0f, 1.0f, true, false },
                    Case { false, true, false, 0.2f, 1.0f, false, true },
                    Case { false, false, true, 0.2f, 1.0f, false, true },
                    Case { false, false, true, 0.002f, 1.0f, false, false },
                    Case { true, true, true, 0.2f, 0.0f, false, false } })
    {
        AnimationState s;
        s.levelSmoothed = c.levelSmoothed;
        AnalysisChanges a;
        a.bodyPulseChanged = c.bodyPulse;
        a.levelChanged = c.level;
        a.newData = c.newData;
        // The amount is zero throughout, so these two plates, unlike the sun and sphere, do not
        // need one.
        const auto changes = advanceDisplays (s, a, sectionsAt (c.enable, 0.0f), 0.0f, k);
        EXPECT_EQ (changes.plate[bodyDisplay], c.body);
        EXPECT_EQ (changes.plate[attackDisplay], c.attack);
    }
}

TEST (Meter, FollowsGainReductionAndComesBackToRest)
{
    const auto k = TickFactors::forSeconds (1.0 / 60.0);
    // All sections are off, which shows that the meter does not depend on them.
    const auto sections = sectionsAt (0.0f, 0.0f);
    AnimationState s;

    for (int i = 0; i < 30; ++i)
        advanceDisplays (s, {}, sections, 0.5f, k);
    EXPECT_EQ (s.grSmoothed, 0.5f) << "fast attack lands on the target";

    auto repaints = 0;
    for (int i = 0; i < 120; ++i)
        repaints += advanceDisplays (s, {}, sections, 0.0f, k).meter ? 1 : 0;
    EXPECT_EQ (s.grSmoothed, 0.0f) << "an idle limiter leaves no LED glowing";
    // More than ten repaints on the way down mean a gradual release, not a jump to zero.
    EXPECT_GT (repaints, 10);
    EXPECT_FALSE (advanceDisplays (s, {}, sections, 0.0f, k).meter);

    // Jitter smaller than the dead band does not repaint.
    s.grSmoothed = 0.2f;
    // The gap of 0.0025 is wider than the 0.002 at which approach snaps, so the meter holds still
    // by a limit of its own.
    EXPECT_FALSE (advanceDisplays (s, {}, sections, 0.2025f, k).meter);
    EXPECT_EQ (s.grSmoothed, 0.2f);
}
