#include "LoudnessSearch.h"

#include <algorithm>
#include <cmath>

namespace velvet::render
{
namespace
{
    constexpr int deepest = -3000, shallowest = 0;
    constexpr double acceptBelow = -0.05, acceptAbove = 0.2, aim = 0.075;
    constexpr int maxRenders = 16;

    double excessLu (const Trial& t, const DeliveryGoal& goal)
    {
        return t.loudnessLufs + ceilingTrimDb (t, goal.ceilingDbtp) - goal.targetLufs;
    }

    int clampThreshold (double t) { return (int) std::clamp (std::lround (t), (long) deepest, (long) shallowest); }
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

SearchResult searchThreshold (const DeliveryGoal& goal, const std::function<Trial (int)>& measure)
{
    SearchResult result;
    std::optional<std::pair<Trial, double>> quiet, loud;   // nearest trials on each side, with their excess
    std::optional<std::pair<Trial, double>> previousQuiet;
    int lastSide = 0, next = shallowest;

    for (;;)
    {
        const auto trial = measure (next);
        const auto excess = excessLu (trial, goal);
        ++result.renders;

        if (excess >= acceptBelow && excess <= acceptAbove)
        {
            result.chosen = trial;
            result.met = true;
            return result;
        }

        // Illinois: when the same end moves twice, halve the other end's
        // weight so the next guess leaves it.
        const int side = excess < acceptBelow ? -1 : 1;

        if (side < 0)
        {
            previousQuiet = quiet;
            quiet = std::make_pair (trial, excess);
            if (lastSide < 0 && loud) loud->second *= 0.5;
        }
        else
        {
            loud = std::make_pair (trial, excess);
            if (lastSide > 0 && quiet) quiet->second *= 0.5;
        }

        lastSide = side;

        if (loud && (! quiet || loud->first.thresholdHundredths == shallowest))
        {
            // Loud enough with the limiter barely working: the trim does the rest.
            result.chosen = loud->first;
            result.met = true;
            return result;
        }

        if (! loud)
        {
            if (quiet->first.thresholdHundredths == deepest || result.renders >= maxRenders)
            {
                result.chosen = quiet->first;
                result.shortfallLu = -quiet->second;
                return result;
            }

            // Not bracketed yet: a secant through the last two quiet trials,
            // or a 1 LU per dB step from the first; always at least 0.5 dB deeper.
            double slope = -0.01; // LU per hundredth, negative: deeper is louder
            if (previousQuiet)
            {
                const auto dt = quiet->first.thresholdHundredths - previousQuiet->first.thresholdHundredths;
                const auto df = quiet->second - previousQuiet->second;
                if (dt != 0 && df / dt < -0.001)
                    slope = df / dt;
            }

            const auto step = std::max (50.0, (aim - quiet->second) / -slope);
            next = clampThreshold (quiet->first.thresholdHundredths - step);
            continue;
        }

        const auto tq = quiet->first.thresholdHundredths, tl = loud->first.thresholdHundredths;

        if (tq - tl <= 1 || result.renders >= maxRenders)
        {
            // Adjacent steps straddle the window: the louder one, trimmed to the target.
            result.chosen = loud->first;
            result.met = true;
            return result;
        }

        const auto fq = quiet->second - aim, fl = loud->second - aim;
        const auto guess = (double) tq + (double) (tl - tq) * fq / (fq - fl);
        next = std::clamp ((int) std::lround (guess), tl + 1, tq - 1);
    }
}
} // namespace velvet::render
