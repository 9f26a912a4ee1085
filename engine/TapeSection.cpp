#include "engine/TapeSection.h"
#include "engine/LanesTanh.h"

namespace velvet
{
namespace
{
/** The curve for one sample (T = float) or four in lanes (T = Lanes), the same expression for both. */
template <typename T, typename K>
inline T tapeCurve (const K& c, T y) noexcept
{
    return tanhOf (c.drive * y) * c.makeup / c.drive + (y - tanhOf (y)) * c.residue;
}
} // namespace

TapeSection::Constants TapeSection::constantsFor (float amount) noexcept
{
    return { amount, 1.0f + 0.85f * amount, 1.0f + (0.68f - 0.14f * amount) * amount, 1.0f - amount };
}

float TapeSection::process (float y, const Constants& c) noexcept
{
    return tapeCurve (c, y);
}

void TapeSection::process (float* samples, const Constants* constants, int numSamples, bool steady) noexcept
{
    if (steady && ! (constants[0].amount > 0.0f))
        return;

    const auto steadyLanes = splatLanes<ConstantsOf> (constants[0]);
    int j = 0;

    for (; j + 4 <= numSamples; j += 4)
    {
        const auto k = steady ? steadyLanes : gatherLanes<ConstantsOf> (constants + j);
        const Lanes in = loadLanes (samples + j);
        const Lanes out = tapeCurve (k, in);
        storeLanes (samples + j, steady ? out : (k.amount > 0.0f ? out : in)); // off: a lane select, no arithmetic
    }

    for (; j < numSamples; ++j)
    {
        const Constants& k = steady ? constants[0] : constants[j];
        if (k.amount > 0.0f)
            samples[j] = tapeCurve (k, samples[j]);
    }
}
} // namespace velvet
