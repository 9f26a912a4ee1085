#pragma once

#include "engine/Lanes.h"

#include <emmintrin.h>

namespace velvet
{
namespace tanhdetail
{
/** tanh (a) for two non-negative doubles, a at most 9.1, with a relative
    error near 1e-9: enough that the float it rounds to is the correctly
    rounded tanh or its neighbour.

    tanh (a) = m / (m + 2) with m = exp (2a) - 1. With 2a = n ln 2 + r,
    |r| <= ln 2 / 2, m = (2^n - 1) + 2^n (exp (r) - 1): both terms keep their
    relative accuracy, so small arguments lose nothing to cancellation.
    exp (r) - 1 is its Taylor series to r^8 (relative error below 6e-10). */
inline __m128d tanhOfNonNegative (__m128d a) noexcept
{
    const __m128d twoA = _mm_add_pd (a, a);

    // Adding 1.5 x 2^52 rounds to an integer n (|n| <= 27) held in the low mantissa bits.
    const __m128d shifter = _mm_set1_pd (6755399441055744.0);
    const __m128d shifted = _mm_add_pd (_mm_mul_pd (twoA, _mm_set1_pd (1.4426950408889634)), shifter);
    const __m128d n = _mm_sub_pd (shifted, shifter);
    const __m128d r = _mm_sub_pd (twoA, _mm_mul_pd (n, _mm_set1_pd (0.6931471805599453)));

    __m128d p = _mm_set1_pd (1.0 / 40320.0);
    p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 5040.0));
    p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 720.0));
    p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 120.0));
    p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 24.0));
    p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 6.0));
    p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (0.5));
    p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0));
    const __m128d expm1r = _mm_mul_pd (p, r);

    // 2^n: n's low bits shifted into the exponent field of 1.0.
    const __m128d one = _mm_set1_pd (1.0);
    const __m128i exponent = _mm_slli_epi64 (_mm_castpd_si128 (shifted), 52);
    const __m128d scale = _mm_castsi128_pd (_mm_add_epi64 (exponent, _mm_castpd_si128 (one)));

    const __m128d m = _mm_add_pd (_mm_sub_pd (scale, one), _mm_mul_pd (scale, expm1r));
    return _mm_div_pd (m, _mm_add_pd (m, _mm_set1_pd (2.0)));
}
} // namespace tanhdetail

/** The product's single-precision tanh, four values at a time: within 1 ulp
    of the correctly rounded tanh for every float; odd (tanh (-x) is exactly
    -tanh (x)); exactly +-1 from about +-9.01 on and for +-infinity;
    tanh (+-0) = +-0; NaN stays NaN.

    Plain SSE2 (any x86-64): the work is done in double precision and rounded
    once to float, and every instruction used (no reciprocal estimates, no
    fused multiply-add) is exactly specified, so the result's bits are the
    same on every CPU, in every lane and for the single-value form below.
    About 80 instructions for four values; no tables, no branches. */
inline Lanes tanhLanes (Lanes x) noexcept
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 in = (__m128) x;
    const __m128 magnitude = _mm_andnot_ps (signBit, in);

    // Beyond 9.1 every tanh rounds to 1; the limit keeps exp finite. NaN
    // fails the comparison and passes through.
    const __m128 limit = _mm_set1_ps (9.1f);
    const __m128 above = _mm_cmpgt_ps (magnitude, limit);
    const __m128 a = _mm_or_ps (_mm_and_ps (above, limit), _mm_andnot_ps (above, magnitude));

    const __m128d low = tanhdetail::tanhOfNonNegative (_mm_cvtps_pd (a));
    const __m128d high = tanhdetail::tanhOfNonNegative (_mm_cvtps_pd (_mm_movehl_ps (a, a)));
    const __m128 t = _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));

    return (Lanes) _mm_or_ps (t, _mm_and_ps (in, signBit));
}

/** tanhLanes for one value: the same instructions in lane 0, so the same bits. */
inline float tanhOf (float x) noexcept
{
    return tanhLanes (splat (x))[0];
}

/** The same function for either a float or four lanes, for expressions
    written once for both. */
inline Lanes tanhOf (Lanes x) noexcept { return tanhLanes (x); }
} // namespace velvet
