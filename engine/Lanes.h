#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <xmmintrin.h>
#include <emmintrin.h>

namespace velvet
{
/** Four consecutive samples in the lanes of one SSE register, for the parts
    of a section that depend on nothing but the sample itself. Each lane goes
    through the scalar code's operations in the scalar code's order (no
    contraction, no reassociation), so each lane's result has the bits the
    scalar code gives for that sample. */
using Lanes = float __attribute__ ((vector_size (16)));

inline Lanes splat (float v) noexcept { return Lanes { v, v, v, v }; }

// The compiler builds a lane-wise `?:` from a compare and three logic
// instructions; minps and maxps pick exactly as std::min and std::max do
// (minps (x, y) is x < y ? x : y, so y on a tie or a NaN), in one.
inline Lanes lanesMin (Lanes a, Lanes b) noexcept { return (Lanes) _mm_min_ps ((__m128) b, (__m128) a); } // std::min (a, b), lane by lane
inline Lanes lanesMax (Lanes a, Lanes b) noexcept { return (Lanes) _mm_max_ps ((__m128) b, (__m128) a); } // std::max (a, b), lane by lane
/** 0 where v < 0, else v limited to `high`, lane by lane: a NaN stays NaN and -0 stays -0, as in the scalar form. */
inline Lanes lanesBelowZeroOrAtMost (Lanes v, float high) noexcept
{
    return (Lanes) _mm_andnot_ps (_mm_cmplt_ps ((__m128) v, _mm_setzero_ps()), (__m128) lanesMin (v, splat (high)));
}
inline Lanes lanesClamp01 (Lanes v) noexcept { return lanesBelowZeroOrAtMost (v, 1.0f); }
// The same helpers for a single float and for lanes, so that one expression
// serves both (a scalar argument stands for all four lanes).
inline float minOf (float a, float b) noexcept { return std::min (a, b); }
inline float maxOf (float a, float b) noexcept { return std::max (a, b); }
inline Lanes minOf (Lanes a, float b) noexcept { return lanesMin (a, splat (b)); }
inline Lanes maxOf (Lanes a, float b) noexcept { return lanesMax (a, splat (b)); }
inline Lanes clamp01 (Lanes v) noexcept { return lanesClamp01 (v); }
inline float absOf (float v) noexcept { return std::abs (v); }
inline Lanes absOf (Lanes v) noexcept
{
    using Bits = unsigned __attribute__ ((vector_size (16)));
    return (Lanes) ((Bits) v & 0x7fffffffu); // std::abs clears the sign bit, NaN included
}

inline Lanes loadLanes (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void storeLanes (float* p, Lanes v) noexcept { std::memcpy (p, &v, sizeof (v)); }

/** Four samples of a stereo pair as the inputs of four filters run side by
    side on {first, second, first, second}: pairs[k] is sample k of both. */
struct StereoQuad
{
    Lanes pairs[4];

    StereoQuad (const float* first, const float* second) noexcept
    {
        const __m128 a = _mm_loadu_ps (first), b = _mm_loadu_ps (second);
        const __m128 low = _mm_unpacklo_ps (a, b), high = _mm_unpackhi_ps (a, b); // a0 b0 a1 b1, a2 b2 a3 b3
        pairs[0] = (Lanes) _mm_movelh_ps (low, low);
        pairs[1] = (Lanes) _mm_movehl_ps (low, low);
        pairs[2] = (Lanes) _mm_movelh_ps (high, high);
        pairs[3] = (Lanes) _mm_movehl_ps (high, high);
    }
};

/** Four filters' outputs for four consecutive samples (outputs[k], lane i
    being filter i) written as four runs of four samples, one per filter:
    a transpose and four stores instead of sixteen. */
inline void storeTransposed (Lanes (&outputs)[4], float* filter0, float* filter1, float* filter2, float* filter3) noexcept
{
    __m128 r0 = (__m128) outputs[0], r1 = (__m128) outputs[1], r2 = (__m128) outputs[2], r3 = (__m128) outputs[3];
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    _mm_storeu_ps (filter0, r0);
    _mm_storeu_ps (filter1, r1);
    _mm_storeu_ps (filter2, r2);
    _mm_storeu_ps (filter3, r3);
}

/** A section's per-sample constants are a struct of floats, ConstantsOf<float>;
    ConstantsOf<Lanes> holds the same fields for four samples, one register
    each. These make it from four consecutive samples' constants, or from one
    sample's constants standing for all four. */
template <template <typename> class ConstantsOf>
ConstantsOf<Lanes> gatherLanes (const ConstantsOf<float>* fourSamples) noexcept
{
    constexpr std::size_t numFields = sizeof (ConstantsOf<float>) / sizeof (float);
    static_assert (sizeof (ConstantsOf<float>) == numFields * sizeof (float), "floats only");
    static_assert (sizeof (ConstantsOf<Lanes>) == numFields * sizeof (Lanes), "the same fields in lanes");

    float in[4][numFields];
    std::memcpy (in, fourSamples, sizeof (in));
    Lanes out[numFields];
    for (std::size_t f = 0; f < numFields; ++f)
        out[f] = Lanes { in[0][f], in[1][f], in[2][f], in[3][f] };

    ConstantsOf<Lanes> result;
    std::memcpy (&result, out, sizeof (result));
    return result;
}

template <template <typename> class ConstantsOf>
ConstantsOf<Lanes> splatLanes (const ConstantsOf<float>& oneSample) noexcept
{
    constexpr std::size_t numFields = sizeof (ConstantsOf<float>) / sizeof (float);
    float in[numFields];
    std::memcpy (in, &oneSample, sizeof (in));
    Lanes out[numFields];
    for (std::size_t f = 0; f < numFields; ++f)
        out[f] = splat (in[f]);

    ConstantsOf<Lanes> result;
    std::memcpy (&result, out, sizeof (result));
    return result;
}
} // namespace velvet
