// The limiter-threshold search on loudness curves of known shape, without
// the plug-in: where it ends, whether it meets the goal, and in how many renders.
#include "tools/render/search/LoudnessSearch.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>

using namespace velvet::render;

namespace
{
/** A programme whose master, at threshold t dB, measures `lufs (t)` with its
    true peak `peak (t)`. */
struct Curve
{
    const char* name;
    std::function<double (double)> lufs, peak;
    int maxRenders = 8;
};

Trial measureOn (const Curve& c, int hundredths)
{
    const auto t = hundredths / 100.0;
    return { hundredths, c.lufs (t), c.peak (t) };
}
}

TEST (LoudnessSearch, MeetsReachableGoalsInAFewRendersOnCurvesOfEveryShape)
{
    const Curve curves[] = {
        // 1 LU per dB of threshold, true peak climbing to +2 dBTP.
        { "steady", [] (double t) { return -18.0 - t; }, [] (double t) { return std::min (2.0, -1.0 - 0.3 * t); } },
        // Flattening off: each dB of threshold gives less.
        { "flattening", [] (double t) { return -16.0 + 8.0 * std::log1p (-t / 6.0); }, [] (double t) { return 1.0 - 0.1 * t; } },
        // A dip on the way down, as the true peak over the limiter's ceiling jumps.
        // Where a target falls on the jump, the bracket closes by bisection to 0.05 dB.
        { "dipping", [] (double t) { return -20.0 - 0.8 * t - (t < -8.0 && t > -11.0 ? 1.5 : 0.0); }, [] (double) { return 3.0; }, 10 },
        // Loud at first, quieter again past -12 dB (a fast release pumping).
        { "pumping", [] (double t) { return -15.0 + 0.8 * std::min (-t, 12.0) - 0.5 * std::max (0.0, -t - 12.0); }, [] (double) { return 2.0; } },
    };

    for (const auto& curve : curves)
        for (double target : { -23.0, -16.0, -12.0 })
            for (double ceiling : { -1.0, -2.0 })
            {
                SCOPED_TRACE (testing::Message() << curve.name << ", " << target << " LUFS, " << ceiling << " dBTP");
                const DeliveryGoal goal { target, ceiling };
                const auto result = searchThreshold (goal, [&] (int t) { return measureOn (curve, t); });
                ASSERT_TRUE (result.met);

                const auto trim = deliveryTrimDb (result.chosen, goal);
                EXPECT_NEAR (result.chosen.loudnessLufs + trim, target, 0.05);
                EXPECT_LE (result.chosen.truePeakDb + trim, ceiling);
                EXPECT_LE (result.renders, curve.maxRenders);
            }
}

TEST (LoudnessSearch, OpeningGuessesMeetTheGoalFromWhereverTheyFall)
{
    // Two guesses rendered side by side in place of the 0 dB trial: both
    // too quiet, both too loud (a quiet trial is then needed above them, and
    // 0 dB may be loud enough for the trim alone), either side of the answer.
    const Curve steady { "steady", [] (double t) { return -18.0 - t; }, [] (double t) { return std::min (2.0, -1.0 - 0.3 * t); } };
    const Curve pumping { "pumping", [] (double t) { return -15.0 + 0.8 * std::min (-t, 12.0) - 0.5 * std::max (0.0, -t - 12.0); },
                          [] (double) { return 2.0; } };

    struct Case { const Curve& curve; std::vector<int> opening; double target; int maxRenders; };
    const Case cases[] = {
        { steady, { -200, -500 }, -12.0, 6 },      // both quiet: the descent goes on below them
        { steady, { -900, -1200 }, -12.0, 4 },     // both loud: a secant upwards
        { steady, { -300, -800 }, -12.0, 4 },      // either side
        { steady, { -300, -800 }, -19.0, 3 },      // both loud, and 0 dB loud enough for the trim alone
        { pumping, { -1400, -1800 }, -10.0, 7 },   // past the loudest point, where deeper is quieter
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.curve.name << " from " << c.opening.front() << ", " << c.target << " LUFS");
        const DeliveryGoal goal { c.target, -1.0 };
        const auto result = searchThreshold (goal, [&] (int t) { return measureOn (c.curve, t); }, c.opening);
        ASSERT_TRUE (result.met);

        const auto trim = deliveryTrimDb (result.chosen, goal);
        EXPECT_NEAR (result.chosen.loudnessLufs + trim, c.target, 0.05);
        EXPECT_LE (result.chosen.truePeakDb + trim, -1.0);
        EXPECT_LE (result.renders, c.maxRenders);
    }
}

TEST (LoudnessSearch, OutOfReachEndsOnTheLoudestTrialWithItsShortfall)
{
    // Loudest at -12 dB (-13.4 LUFS under a -1 dBTP ceiling), quieter on either side.
    const Curve pumping { "pumping", [] (double t) { return -20.0 + 0.8 * std::min (-t, 12.0) - 0.5 * std::max (0.0, -t - 12.0); },
                          [] (double) { return 2.0; } };
    const DeliveryGoal goal { -12.0, -1.0 };
    int renders = 0;
    const auto result = searchThreshold (goal, [&] (int t) { ++renders; return measureOn (pumping, t); });

    EXPECT_FALSE (result.met);
    EXPECT_EQ (result.renders, renders);
    EXPECT_LE (result.renders, 16);
    const auto loudest = result.chosen.loudnessLufs + ceilingTrimDb (result.chosen, goal.ceilingDbtp);
    EXPECT_NEAR (result.shortfallLu, goal.targetLufs - loudest, 1e-9);
    EXPECT_LT (loudest, -13.4);
    EXPECT_GT (loudest, -15.0) << "a trial near the loudest threshold, -12 dB";
}

TEST (LoudnessSearch, TheCeilingTrimTakesOnlyWhatIsOver)
{
    struct Case { double peak; std::optional<double> ceiling; double expected; };
    for (auto c : { Case { 1.5, -1.0, -2.51 }, Case { -3.0, -1.0, 0.0 }, Case { 1.5, std::nullopt, 0.0 } })
        EXPECT_NEAR (ceilingTrimDb ({ 0, -14.0, c.peak }, c.ceiling), c.expected, 1e-12) << c.peak;
}

TEST (LoudnessSearch, PredictedOpeningsMeetTheGoalInOneRoundWhenPredictionsAreClose)
{
    // Predictions off by a constant: from 0.1 LU too quiet to 0.4 LU too
    // loud one of the two whole renders is in the window (less 0.05 LU at
    // either end for the straight line between predictions on a curved
    // curve); further off the search still ends on the goal, in more
    // renders. First guesses near the answer and 8 dB from it.
    const Curve steady { "steady", [] (double t) { return -18.0 - t; }, [] (double t) { return std::min (2.0, -1.0 - 0.3 * t); } };
    const Curve flattening { "flattening", [] (double t) { return -16.0 + 8.0 * std::log1p (-t / 6.0); },
                             [] (double t) { return 1.0 - 0.1 * t; } };

    for (const auto* curve : { &steady, &flattening })
        for (double offset : { -0.05, 0.0, 0.15, 0.3, 0.35, -0.4, 0.9 })
            for (int guess : { -500, -1300 })
            {
                SCOPED_TRACE (testing::Message() << curve->name << ", predictions " << offset << " LU too loud, first guess " << guess);
                const DeliveryGoal goal { -14.0, -1.0 };
                int rounds = 0;
                const auto opening = predictedOpening (goal, guess, [&] (const std::vector<int>& thresholds)
                {
                    ++rounds;
                    EXPECT_LE (thresholds.size(), 2u);
                    std::vector<Trial> trials;
                    for (auto t : thresholds)
                    {
                        auto trial = measureOn (*curve, t);
                        trial.loudnessLufs += offset;
                        trials.push_back (trial);
                    }
                    return trials;
                });

                EXPECT_LE (rounds, 3);
                ASSERT_EQ (opening.size(), 2u);
                EXPECT_GT (opening[0], opening[1]) << "shallower first";

                const auto result = searchThreshold (goal, [&] (int t) { return measureOn (*curve, t); }, opening);
                ASSERT_TRUE (result.met);
                EXPECT_NEAR (result.chosen.loudnessLufs + deliveryTrimDb (result.chosen, goal), goal.targetLufs, 0.05);

                if (offset > -0.1 && offset < 0.4)
                    EXPECT_LE (result.renders, 2) << "the opening ends the search";
                else
                    EXPECT_LE (result.renders, 5);
            }
}

TEST (LoudnessSearch, APredictedOpeningIsZeroDecibelsAloneWhenTheTrimAloneWillDo)
{
    // -18 LUFS at 0 dB, peaks at -1 dBTP: a -20 LUFS target needs no limiting.
    const Curve steady { "steady", [] (double t) { return -18.0 - t; }, [] (double t) { return std::min (2.0, -1.0 - 0.3 * t); } };
    const DeliveryGoal goal { -20.0, -1.0 };
    const auto opening = predictedOpening (goal, -300, [&] (const std::vector<int>& thresholds)
    {
        std::vector<Trial> trials;
        for (auto t : thresholds)
            trials.push_back (measureOn (steady, t));
        return trials;
    });

    EXPECT_EQ (opening, std::vector<int> { 0 });
    const auto result = searchThreshold (goal, [&] (int t) { return measureOn (steady, t); }, opening);
    EXPECT_TRUE (result.met);
    EXPECT_EQ (result.renders, 1);
    EXPECT_EQ (result.chosen.thresholdHundredths, 0);
}
