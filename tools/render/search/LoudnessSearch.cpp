#include "search/LoudnessSearch.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <optional>
#include <vector>

namespace velvet::render
{
namespace
{
    constexpr int deepest = -3000, shallowest = 0;
    constexpr double acceptBelow = -0.05, acceptAbove = 0.2, aim = 0.075;
    constexpr int maxRenders = 16;
    constexpr int closeEnough = 5;   // hundredths of a dB between the bracket's ends

    int clampThreshold (double t) { return (int) std::clamp (std::lround (t), (long) deepest, (long) shallowest); }
}

double excessLu (const Trial& t, const DeliveryGoal& goal)
{
    return t.loudnessLufs + ceilingTrimDb (t, goal.ceilingDbtp) - goal.targetLufs;
}

double ceilingTrimDb (const Trial& trial, const std::optional<double>& ceilingDbtp)
{
    if (! ceilingDbtp || ! std::isfinite (trial.truePeakDb))
        return 0.0;

    return std::min (0.0, *ceilingDbtp - ceilingMargin - trial.truePeakDb);
}

double deliveryTrimDb (const Trial& trial, const DeliveryGoal& goal)
{
    return std::min (ceilingTrimDb (trial, goal.ceilingDbtp), goal.targetLufs - trial.loudnessLufs);
}

namespace
{
    /** searchThreshold()'s steps and what they share: every trial measured
        so far, and the latest one, from which the next step goes on. */
    class ThresholdSearch
    {
    public:
        ThresholdSearch (const DeliveryGoal& g, const std::function<Trial (int)>& m) : goal (g), measure (m) {}

        SearchResult run (const std::vector<int>& opening);

    private:
        struct Point { Trial trial; double excess; };

        // The steps, in the order run() takes them.
        std::optional<SearchResult> startAtZero();
        std::optional<SearchResult> startFromOpening (const std::vector<int>& opening);
        std::optional<SearchResult> climbToQuietAbove();
        void descend();
        SearchResult closeBracket();

        // What the steps share.
        Point evaluate (int threshold);
        SearchResult finish (const Point& p, bool met);
        Point closest() const;
        static bool inWindow (const Point& p) { return p.excess >= acceptBelow && p.excess <= acceptAbove; }

        const DeliveryGoal& goal;
        const std::function<Trial (int)>& measure;
        SearchResult result;
        std::vector<Point> points;
        Point last {};
    };

    SearchResult ThresholdSearch::run (const std::vector<int>& opening)
    {
        if (const auto done = opening.empty() ? startAtZero() : startFromOpening (opening))
            return *done;

        descend();

        if (last.excess < acceptBelow)
            return finish (closest(), false);

        if (last.excess <= acceptAbove)
            return finish (last, true);

        return closeBracket();
    }

    /** Without opening trials the search starts at 0 dB. */
    std::optional<SearchResult> ThresholdSearch::startAtZero()
    {
        last = evaluate (shallowest);

        if (last.excess >= acceptBelow)
            return finish (last, true);   // within the window, or loud enough for the trim alone

        return std::nullopt;
    }

    /** Opening trials, when given, come first instead of the 0 dB one. */
    std::optional<SearchResult> ThresholdSearch::startFromOpening (const std::vector<int>& opening)
    {
        // In their order, shallowest first: the first in the window ends the
        // search, and so does a 0 dB guess loud enough (it needs the trim
        // alone, the least limiting). The guesses are a window's width
        // apart, so at most one is usually in it.
        for (auto t : opening)
        {
            const auto p = evaluate (clampThreshold (t));
            if ((p.trial.thresholdHundredths == shallowest && p.excess >= acceptBelow) || inWindow (p))
                return finish (p, true);
        }

        // The descent goes on from the deepest when all are too quiet;
        // when one is too loud, the shallowest loud one closes the
        // bracket with a quiet one above it, found by secants upwards if
        // none is.
        const auto byDepth = [] (const Point& a, const Point& b) { return a.trial.thresholdHundredths < b.trial.thresholdHundredths; };
        last = *std::min_element (points.begin(), points.end(), byDepth);

        for (const auto& p : points)
            if (p.excess > acceptAbove && (last.excess <= acceptAbove || p.trial.thresholdHundredths > last.trial.thresholdHundredths))
                last = p;

        if (last.excess > acceptAbove)
            return climbToQuietAbove();

        // Keep the deepest last, so that the secant takes its slope from the two deepest.
        std::stable_sort (points.begin(), points.end(), [&] (const Point& a, const Point& b) { return byDepth (b, a); });
        return std::nullopt;
    }

    /** Up by secants from a loud opening trial, as the descent goes down,
        until a trial is in the window or too quiet; a loud enough 0 dB trial
        needs the trim alone. Where a step comes out louder (past the
        loudest point, where deeper is quieter) the next one is twice as long. */
    std::optional<SearchResult> ThresholdSearch::climbToQuietAbove()
    {
        bool quietAbove = std::any_of (points.begin(), points.end(), [&] (const Point& p)
        {
            return p.excess < acceptBelow && p.trial.thresholdHundredths > last.trial.thresholdHundredths;
        });

        double shortestStep = 50.0;

        while (! quietAbove && result.renders < maxRenders)
        {
            if (last.trial.thresholdHundredths >= shallowest)
                return finish (last, true);

            double slope = 0.01; // LU per hundredth: deeper is louder
            const Point* below = nullptr;
            for (const auto& p : points)
                if (p.trial.thresholdHundredths < last.trial.thresholdHundredths
                    && (below == nullptr || p.trial.thresholdHundredths > below->trial.thresholdHundredths))
                    below = &p;

            if (below != nullptr)
            {
                const auto dt = last.trial.thresholdHundredths - below->trial.thresholdHundredths;
                if ((below->excess - last.excess) / dt > 0.001)
                    slope = (below->excess - last.excess) / dt;
            }

            const auto step = std::clamp ((last.excess - aim) / slope, shortestStep, 1000.0);
            const auto p = evaluate (clampThreshold (last.trial.thresholdHundredths + step));

            if (inWindow (p))
                return finish (p, true);

            quietAbove = p.excess < acceptBelow;
            shortestStep = p.excess > last.excess ? std::min (1000.0, 2.0 * step) : 50.0;
            if (! quietAbove)
                last = p;
        }

        return std::nullopt;
    }

    /** 1. Down by secants (1 LU per dB where the last two trials give no
        rising slope), 0.5 to 10 dB a step, until a trial is loud enough or
        -30 dB is still too quiet. The loudness does not always rise with
        every step: the limiter pumps more at deep thresholds and the true
        peak over its ceiling grows, so a step may come out quieter than the
        one before; the descent goes on regardless. */
    void ThresholdSearch::descend()
    {
        while (last.excess < acceptBelow && last.trial.thresholdHundredths > deepest && result.renders < maxRenders)
        {
            double slope = -0.01; // LU per hundredth: deeper is louder
            if (points.size() >= 2)
            {
                const auto& before = points[points.size() - 2];
                const auto dt = last.trial.thresholdHundredths - before.trial.thresholdHundredths;
                if (dt != 0 && (last.excess - before.excess) / dt < -0.001)
                    slope = (last.excess - before.excess) / dt;
            }

            const auto step = std::clamp ((aim - last.excess) / -slope, 50.0, 1000.0);
            last = evaluate (clampThreshold (last.trial.thresholdHundredths - step));
        }
    }

    /** 2. Bracketed between a loud trial and the nearest shallower quiet
        one: regula falsi, with a bisection whenever one end stays put. */
    SearchResult ThresholdSearch::closeBracket()
    {
        auto loud = last;
        std::optional<Point> nearestQuiet;
        for (const auto& p : points)
            if (p.excess < acceptBelow && p.trial.thresholdHundredths > loud.trial.thresholdHundredths
                && (! nearestQuiet || p.trial.thresholdHundredths < nearestQuiet->trial.thresholdHundredths))
                nearestQuiet = p;

        if (! nearestQuiet)
            return finish (loud, true);   // out of renders: too loud, and the trim takes it to the target

        auto quiet = *nearestQuiet;   // the descent came from one; opening trials found or made one

        int lastSide = 0;
        bool stalled = false;

        while (quiet.trial.thresholdHundredths - loud.trial.thresholdHundredths > closeEnough && result.renders < maxRenders)
        {
            const auto tq = quiet.trial.thresholdHundredths, tl = loud.trial.thresholdHundredths;
            const auto fq = quiet.excess - aim, fl = loud.excess - aim;
            const auto guess = stalled ? 0.5 * (tq + tl) : (double) tq + (double) (tl - tq) * fq / (fq - fl);
            const auto p = evaluate (std::clamp ((int) std::lround (guess), tl + 1, tq - 1));

            if (inWindow (p))
                return finish (p, true);

            // When the same end moves twice the curve is lopsided (or
            // jumps) inside the bracket, and the next guess halves it
            // instead.
            const int side = p.excess < acceptBelow ? -1 : 1;
            (side < 0 ? quiet : loud) = p;
            stalled = side == lastSide && ! stalled;
            lastSide = side;
        }

        // Thresholds within 0.05 dB straddle the window (the loudness
        // jumps there): the louder one, trimmed to the target.
        return finish (loud, true);
    }

    ThresholdSearch::Point ThresholdSearch::evaluate (int threshold)
    {
        const auto trial = measure (threshold);
        ++result.renders;
        points.push_back ({ trial, excessLu (trial, goal) });
        return points.back();
    }

    SearchResult ThresholdSearch::finish (const Point& p, bool met)
    {
        result.chosen = p.trial;
        result.met = met;
        result.shortfallLu = met ? 0.0 : -p.excess;
        return result;
    }

    ThresholdSearch::Point ThresholdSearch::closest() const
    {
        return *std::max_element (points.begin(), points.end(), [] (auto& a, auto& b) { return a.excess < b.excess; });
    }
}

SearchResult searchThreshold (const DeliveryGoal& goal, const std::function<Trial (int)>& measure,
                              const std::vector<int>& opening)
{
    return ThresholdSearch (goal, measure).run (opening);
}

std::string outOfReachAdvice (const DeliveryGoal& goal, const SearchResult& found, bool releaseIsSlowest,
                              const std::function<SearchResult()>& searchSlower)
{
    const auto text = [] (double v, int decimals)
    {
        char buffer[32];
        std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, v + 0.0);
        return std::string (buffer);
    };
    const auto release = "--set limiter_release=" + std::to_string (slowestLimiterRelease);
    auto loudest = goal.targetLufs - found.shortfallLu;
    std::string how;

    if (! releaseIsSlowest)
    {
        const auto slower = searchSlower();

        if (slower.met)
            return "; the slowest limiter release reaches it: " + release + " (threshold "
                   + text (slower.chosen.thresholdHundredths / 100.0, 2) + " dB)";

        if (goal.targetLufs - slower.shortfallLu > loudest + 0.05)
        {
            loudest = goal.targetLufs - slower.shortfallLu;
            how = " with " + release;
        }
    }

    // Rounded down, so that the target named is within reach.
    return "; a target of " + text (std::floor (loudest * 10.0) / 10.0, 1) + " LUFS or quieter is within reach" + how;
}

std::vector<int> predictedOpening (const DeliveryGoal& goal, int firstGuess,
                                   const std::function<std::vector<Trial> (const std::vector<int>&)>& predict)
{
    // Two whole renders, side by side: one where the prediction lies 0.1 LU
    // above the target (a little past the window's middle), and a deeper one
    // where it lies 0.35 LU above, because the predictions come out too loud
    // more often than too quiet (the whole master's true peak can lie
    // outside the excerpt). Between them they meet the window when a
    // prediction is from 0.1 LU too quiet to 0.4 LU too loud.
    constexpr double levels[] = { 0.1, 0.35 };
    constexpr int rounds = 3, firstSpan = 150;
    std::vector<std::pair<int, double>> points;   // threshold, predicted excess; shallowest first

    const auto crossing = [&] (double level) -> std::pair<int, bool>
    {
        if (points.front().first == shallowest && points.front().second >= level)
            return { shallowest, true };   // 0 dB loud enough for the trim alone

        for (size_t i = 1; i < points.size(); ++i)
        {
            const auto [t0, f0] = points[i - 1];
            const auto [t1, f1] = points[i];
            // Between the bracket's ends, through a third point beside it
            // where there is one (the curves bend); a straight line holds
            // across a bracket as wide as the first round's, and a wider
            // one is narrowed by another round.
            if (f0 < level && f1 >= level)
            {
                auto t = t0 + (t1 - t0) * (level - f0) / (f1 - f0);
                const auto third = i >= 2 ? std::optional (points[i - 2])
                                 : i + 1 < points.size() ? std::optional (points[i + 1]) : std::nullopt;

                if (third && third->second != f0 && third->second != f1)
                {
                    const auto [t2, f2] = *third;
                    const auto bent = t0 * (level - f1) * (level - f2) / ((f0 - f1) * (f0 - f2))
                                    + t1 * (level - f0) * (level - f2) / ((f1 - f0) * (f1 - f2))
                                    + t2 * (level - f0) * (level - f1) / ((f2 - f0) * (f2 - f1));
                    if (bent <= t0 && bent >= t1)
                        t = bent;
                }

                return { clampThreshold (t), t0 - t1 <= firstSpan };
            }
        }

        // Not bracketed: a secant step past the end on the side it lies,
        // at least 0.3 LU per dB, 10 dB at most.
        const bool deeper = points.back().second < level;
        const auto& end = deeper ? points.back() : points.front();
        const auto& next = deeper ? points[points.size() - 2] : points[1];
        const auto slope = std::max (0.003, (next.second - end.second) / (end.first - next.first));   // LU per hundredth deeper
        const auto step = std::min (1000.0, std::abs (level - end.second) / slope);
        return { clampThreshold (end.first + (deeper ? -step : step)), false };
    };

    const int top = std::clamp (firstGuess + firstSpan / 2, deepest + firstSpan, shallowest);
    std::vector<int> guesses { top, top - firstSpan };
    std::vector<int> opening;

    for (int round = 0; round < rounds && ! guesses.empty(); ++round)
    {
        const auto trials = predict (guesses);
        for (const auto& trial : trials)
            points.push_back ({ trial.thresholdHundredths, excessLu (trial, goal) });

        std::sort (points.begin(), points.end(), [] (auto& a, auto& b) { return a.first > b.first; });
        points.erase (std::unique (points.begin(), points.end(), [] (auto& a, auto& b) { return a.first == b.first; }), points.end());

        if (points.size() < 2)
            return { points.front().first };

        const auto a = crossing (levels[0]), b = crossing (levels[1]);
        opening = { a.first };
        if (b.first != a.first)
            opening.push_back (b.first);

        if (a.second && b.second)
            break;

        // The next round: a pair as wide as the first around where the
        // middle of the two lies now, what it has not predicted yet.
        const auto centre = crossing (0.5 * (levels[0] + levels[1])).first;
        const int upper = std::clamp (centre + firstSpan / 2, deepest + firstSpan, shallowest);
        guesses.clear();
        for (int t : { upper, upper - firstSpan })
            if (std::none_of (points.begin(), points.end(), [&] (auto& p) { return p.first == t; }))
                guesses.push_back (t);
    }

    return opening;
}
} // namespace velvet::render
