#pragma once

#include <algorithm>
#include <cmath>

namespace velvet
{
/** 0 below 0, otherwise the smaller of v and 1: the gates and blends of the sections. */
inline float clamp01 (float v) noexcept
{
    return v < 0.0f ? 0.0f : std::min (v, 1.0f);
}

/** Coefficient of a one-pole follower s += (v - s) * k for the exponent w
    (2 pi f / fs for a cutoff, 1 / (fs tau) for a time constant). The
    exponential is taken in double and rounded to float before subtracting. */
inline float onePoleCoefficient (double w) noexcept
{
    return 1.0f - (float) std::exp (-w);
}

/** Cutoff form of onePoleCoefficient: f in Hz at the rate fs. */
inline float onePoleForFrequency (double frequencyHz, double sampleRate) noexcept
{
    return onePoleCoefficient (2.0 * 3.14159265358979323846 * frequencyHz / sampleRate);
}

/** Time-constant form of onePoleCoefficient: tau in seconds at the rate fs. */
inline float onePoleForTimeConstant (double seconds, double sampleRate) noexcept
{
    return onePoleCoefficient (1.0 / (sampleRate * seconds));
}
} // namespace velvet
