#pragma once

#include <cstdint>
#include <cstring>

namespace velvet
{
/** True when any of the samples is infinite or NaN (exponent bits all ones).
    Audio thread; one branch-free pass that the compiler turns into plain
    integer vector operations, so it costs next to nothing per chunk. */
inline bool containsNonFinite (const float* samples, int numSamples) noexcept
{
    // Adding one to an all-ones exponent carries into the sign bit; no other
    // exponent reaches it once the sign and mantissa are masked off.
    std::uint32_t carry = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        carry |= (bits & 0x7f800000u) + 0x00800000u;
    }

    return (carry & 0x80000000u) != 0;
}
} // namespace velvet
