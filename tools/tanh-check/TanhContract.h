#pragma once

#include "engine/LanesTanh.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace velvet
{
/** What the check of the product's tanh found over some float bit patterns. */
struct TanhContractReport
{
    std::uint64_t checked = 0;
    std::uint64_t failures = 0;
    int worstUlps = 0;               // largest distance from the correctly rounded tanh
    std::uint32_t worstBits = 0;     // the input where it occurred
    std::uint32_t firstFailureBits = 0;

    void merge (const TanhContractReport& other) noexcept
    {
        if (failures == 0 && other.failures > 0)
            firstFailureBits = other.firstFailureBits;
        checked += other.checked;
        failures += other.failures;
        if (other.worstUlps > worstUlps)
        {
            worstUlps = other.worstUlps;
            worstBits = other.worstBits;
        }
    }
};

namespace tanhcontract
{
inline float fromBits (std::uint32_t bits) noexcept { float f; std::memcpy (&f, &bits, sizeof f); return f; }
inline std::uint32_t toBits (float f) noexcept { std::uint32_t b; std::memcpy (&b, &f, sizeof b); return b; }

/** Floats mapped onto integers in order, so that neighbours differ by 1 (and +0 == -0). */
inline std::int64_t ordered (float f) noexcept
{
    const auto b = toBits (f);
    return (b & 0x80000000u) != 0 ? -(std::int64_t) (b & 0x7fffffffu) : (std::int64_t) b;
}

/** The correctly rounded tanh, near enough: the double tanh rounded once to
    float (it can differ only for a true value within about 1e-16 of a
    halfway point, which the 2 ulp allowance absorbs). */
inline float reference (float x) noexcept { return (float) std::tanh ((double) x); }

/** Checks one input against every rule of the contract; returns its
    distance in ulps from the reference, or -1 when a rule fails. */
inline int check (float x, float result, float resultOfNegated, float resultInAnotherLane) noexcept
{
    if (toBits (result) != toBits (resultInAnotherLane))
        return -1; // a lane's position must not matter
    if (toBits (resultOfNegated) != (toBits (result) ^ 0x80000000u))
        return std::isnan (x) && std::isnan (resultOfNegated) ? 0 : -1; // exact odd symmetry

    if (std::isnan (x))
        return std::isnan (result) ? 0 : -1;
    if (std::isinf (x))
        return result == (x > 0.0f ? 1.0f : -1.0f) ? 0 : -1;
    if (x == 0.0f)
        return toBits (result) == toBits (x) ? 0 : -1; // tanh (+-0) = +-0

    const float expected = reference (x);
    if (std::abs (expected) == 1.0f && result != expected)
        return -1;

    const auto distance = ordered (result) - ordered (expected);
    const auto ulps = distance < 0 ? -distance : distance;
    return ulps <= 2 ? (int) ulps : -1;
}
} // namespace tanhcontract

/** Checks `count` bit patterns from `firstBits`, `stride` apart (wrapping at
    2^32), four at a time through tanhLanes, against the contract: at most 2
    ulp from the correctly rounded tanh; exact odd symmetry; exactly +-1 where
    the correctly rounded value is +-1; +-0, NaN and +-infinity as tanh takes
    them; and the same bits whichever lane a value takes. */
inline TanhContractReport checkTanhContract (std::uint32_t firstBits, std::uint64_t count, std::uint32_t stride = 1) noexcept
{
    using namespace tanhcontract;
    TanhContractReport report;
    std::uint32_t bits = firstBits;

    for (std::uint64_t done = 0; done < count; done += 4)
    {
        float in[4];
        for (int k = 0; k < 4; ++k, bits += stride)
            in[k] = fromBits (bits);

        const Lanes x = loadLanes (in);
        const Lanes y = tanhLanes (x);
        const Lanes negated = tanhLanes (-x);
        const Lanes rotated = tanhLanes (Lanes { in[1], in[2], in[3], in[0] });
        const float other[4] = { rotated[3], rotated[0], rotated[1], rotated[2] };

        for (int k = 0; k < 4 && done + (std::uint64_t) k < count; ++k)
        {
            ++report.checked;
            const int ulps = check (in[k], y[k], negated[k], other[k]);
            if (ulps < 0)
            {
                if (report.failures++ == 0)
                    report.firstFailureBits = toBits (in[k]);
            }
            else if (ulps > report.worstUlps)
            {
                report.worstUlps = ulps;
                report.worstBits = toBits (in[k]);
            }
        }
    }
    return report;
}
} // namespace velvet
