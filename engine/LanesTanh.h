#pragma once

#include "engine/Lanes.h"

#include <emmintrin.h>

namespace velvet
{
/** The product's single-precision tanh, four values at a time: within 2 ulp
    of the correctly rounded tanh for every float (1 ulp at most, as checked
    on all of them by tools/tanh-check); odd (tanh (-x) is exactly
    -tanh (x)); exactly +-1 from about +-9.01 on and for +-infinity;
    tanh (+-0) = +-0; NaN stays NaN.

    Plain SSE2 (any x86-64), and only exactly specified instructions (no
    reciprocal estimates, no fused multiply-add), so the result's bits are
    the same on every CPU, in every lane and for the single-value form below.
    About 50 instructions for four values, about 25 when all four fall on
    the same side of 0.75 (the other side's formula is then skipped: a
    branch, but the same bits); no tables.

    Below 0.75, tanh (a) = a + a s P (s) with s = a^2 and P a near-minimax
    fit of degree 5 (error 1.2e-8). From 0.75 on, tanh (a) = 1 - 2 / (E + 1)
    with E = exp (2a) = 2^n exp (r), |r| <= ln 2 / 2, and
    exp (r) = 1 + r + r^2 Q (r), Q of degree 4 (error 6.5e-8); there 2 / (E + 1)
    is at most 0.37, so its rounding errors cost little against the result. */
inline Lanes tanhLanes (Lanes x) noexcept
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 in = (__m128) x;

    // Beyond 9.1 every tanh rounds to 1; the limit keeps exp finite. minps
    // returns its second operand when either is NaN, so NaN passes through.
    const __m128 a = _mm_min_ps (_mm_set1_ps (9.1f), _mm_andnot_ps (signBit, in));

    const auto smallFormula = [a]() noexcept
    {
        // Small arguments: an odd polynomial.
        const __m128 s = _mm_mul_ps (a, a);
        __m128 p = _mm_set1_ps (0.00190950245207f);
        p = _mm_add_ps (_mm_mul_ps (p, s), _mm_set1_ps (-0.00793380762325f));
        p = _mm_add_ps (_mm_mul_ps (p, s), _mm_set1_ps (0.0216153188981f));
        p = _mm_add_ps (_mm_mul_ps (p, s), _mm_set1_ps (-0.0539358535506f));
        p = _mm_add_ps (_mm_mul_ps (p, s), _mm_set1_ps (0.133331796353f));
        p = _mm_add_ps (_mm_mul_ps (p, s), _mm_set1_ps (-0.333333321364f));
        return _mm_add_ps (a, _mm_mul_ps (a, _mm_mul_ps (s, p)));
    };

    const auto largeFormula = [a]() noexcept
    {
        // Larger ones: through exp (2a). Adding 1.5 x 2^23 rounds 2a / ln 2 to the
        // integer n, held in the low mantissa bits; ln 2 in two parts keeps r exact.
        const __m128 shifter = _mm_set1_ps (12582912.0f);
        const __m128 twoA = _mm_add_ps (a, a);
        const __m128 shifted = _mm_add_ps (_mm_mul_ps (twoA, _mm_set1_ps (1.44269504089f)), shifter);
        const __m128 n = _mm_sub_ps (shifted, shifter);
        const __m128 r = _mm_sub_ps (_mm_sub_ps (twoA, _mm_mul_ps (n, _mm_set1_ps (0.693359375f))),
                                     _mm_mul_ps (n, _mm_set1_ps (-2.12194440e-4f)));
        __m128 q = _mm_set1_ps (0.00139261761199f);
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (0.00836317307451f));
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (0.0416665546621f));
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (0.166665770256f));
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (0.5f));
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 expR = _mm_add_ps (one, _mm_add_ps (r, _mm_mul_ps (_mm_mul_ps (r, r), q)));

        // 2^n: n's low bits shifted into the exponent field of 1.0. A multiply
        // (not an add to expR's bits) so that a NaN stays a NaN.
        const __m128i exponent = _mm_slli_epi32 (_mm_castps_si128 (shifted), 23);
        const __m128 scale = _mm_castsi128_ps (_mm_add_epi32 (exponent, _mm_castps_si128 (one)));
        const __m128 e = _mm_mul_ps (expR, scale);
        return _mm_sub_ps (one, _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (e, one)));
    };

    // Audio at four times its rate seldom crosses 0.75 between neighbouring
    // samples, so mostly one formula serves all four lanes.
    const __m128 useSmall = _mm_cmplt_ps (a, _mm_set1_ps (0.75f));
    const int smallLanes = _mm_movemask_ps (useSmall);
    __m128 t;
    if (smallLanes == 0xf)
        t = smallFormula();
    else if (smallLanes == 0)
        t = largeFormula();
    else
        t = _mm_or_ps (_mm_and_ps (useSmall, smallFormula()), _mm_andnot_ps (useSmall, largeFormula()));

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
