#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velvet::render
{
/** What a delivery asks for: an integrated loudness and, optionally, a
    true-peak ceiling that the written file must not exceed. */
struct DeliveryGoal
{
    double targetLufs = -14.0;
    std::optional<double> ceilingDbtp;
};

/** One measured render at a limiter threshold (hundredths of a dB, the
    parameter's own step), before the trim after the plug-in. */
struct Trial
{
    int thresholdHundredths = 0;
    double loudnessLufs = 0.0;
    double truePeakDb = 0.0;
};

/** How far below the ceiling the trim aims, in dB: room for the rounding
    and dither of an integer file, whose error can lift the true peak by a
    few millionths of full scale. */
inline constexpr double ceilingMargin = 0.01;

/** How far a trial's master lies above the target after the ceiling trim, in LU. */
double excessLu (const Trial& trial, const DeliveryGoal& goal);

/** The constant gain in dB (0 or less) that brings a trial's true peak to
    the ceiling less the margin, 0 without a ceiling. */
double ceilingTrimDb (const Trial& trial, const std::optional<double>& ceilingDbtp);

/** The trim for a final trial: the ceiling's, or more when the trial is
    louder than the target, so the file lands on it. */
double deliveryTrimDb (const Trial& trial, const DeliveryGoal& goal);

/** Where a search ended. */
struct SearchResult
{
    Trial chosen;                ///< the trial to write (the closest one when unmet)
    bool met = false;            ///< the target is reached after the trim
    int renders = 0;             ///< trials measured
    double shortfallLu = 0.0;    ///< how far below the target the closest trial stays, when unmet
};

/** Finds the limiter threshold that reaches the goal, by renders that
    `measure` makes and measures (it is called once per trial).

    The loudness after the ceiling trim mostly rises as the threshold goes
    down (its make-up equals the threshold's depth and the limiter holds the
    peaks), but not everywhere: the true peak over the limiter's ceiling
    grows, and with a fast release the limiter pumps at deep thresholds, so
    the master can get quieter again. The search starts at 0 dB; if that is
    loud enough the trim alone brings the file down to the target. Otherwise
    it steps down by secants until a trial is loud enough, then closes in
    between it and the nearest shallower trial by regula falsi, bisecting
    whenever one end stays put for two steps (a lopsided curve, or a jump in
    the loudness, would otherwise stall it). A trial is
    accepted from 0.05 LU below the target to 0.2 LU above it; the trim then
    takes an accepted trial that is too loud to the target exactly. When
    -30 dB is reached and still too quiet the goal is out of reach, and the
    result carries the loudest trial.

    `opening`, when given, are thresholds (shallower first) that take the
    0 dB trial's place: guesses that the caller renders side by side on
    both cores, so they cost one render's time. They are measured in their
    order, and the first that is a 0 dB guess loud enough for the trim
    alone, or in the window, ends the search (the caller need not finish
    the others); otherwise the descent goes on from the deepest, or, when one is too
    loud, the bracket closes between the shallowest loud one and a quiet
    trial above it, found by secants upwards if none is (up to 0 dB, where
    a loud enough trial needs the trim alone). */
SearchResult searchThreshold (const DeliveryGoal& goal, const std::function<Trial (int thresholdHundredths)>& measure,
                              const std::vector<int>& opening = {});

/** The limiter release that reaches furthest: its slowest (the control's
    top), where it pumps least at deep thresholds. */
inline constexpr int slowestLimiterRelease = 1000;

/** What the error for an unreachable goal says would reach it, never done
    on its own: `searchSlower` searches again at the slowest release (only
    called when `releaseIsSlowest` is false) and returns its result. Names
    the slower release when it meets the goal, or else the loudest target
    within reach, with the setting that reaches it. */
std::string outOfReachAdvice (const DeliveryGoal& goal, const SearchResult& found, bool releaseIsSlowest,
                              const std::function<SearchResult()>& searchSlower);

/** Opening thresholds for searchThreshold() (shallower first) from
    predicted trials: `predict` is given thresholds to predict side by side
    (two a round, at most three rounds) and returns their predicted trials.
    The first round lies 0.75 dB either side of `firstGuess` (hundredths of
    a dB). Returns the thresholds whose predicted master lies 0.1 LU and
    0.35 LU above the target, the shallowest such where the loudness does
    not rise steadily; 0 dB alone when it is predicted loud enough for the
    trim alone. */
std::vector<int> predictedOpening (const DeliveryGoal& goal, int firstGuess,
                                   const std::function<std::vector<Trial> (const std::vector<int>& thresholdsHundredths)>& predict);
} // namespace velvet::render
