// The product's tanh against its contract on a dense sample of all floats
// and on every float of the stretches where its formula changes. The check
// of all 2^32 floats is the velvet-tanh-check tool (tools/tanh-check).
#include "engine/LanesTanh.h"
#include "tools/tanh-check/TanhContract.h"

#include <gtest/gtest.h>
#include <cinttypes>
#include <cmath>
#include <limits>

using namespace velvet;
using velvet::tanhcontract::toBits;

namespace
{
void expectContract (const TanhContractReport& r, const char* where)
{
    EXPECT_EQ (r.failures, 0u) << where << ": first failure at 0x" << std::hex << r.firstFailureBits
                               << " (" << tanhcontract::fromBits (r.firstFailureBits) << ")";
    EXPECT_LE (r.worstUlps, 2) << where;
}
} // namespace

TEST (Tanh, HoldsItsContractOnADenseSampleOfAllFloats)
{
    // An odd stride visits every exponent and sign, NaNs and infinities included.
    const auto r = checkTanhContract (0, (std::uint64_t { 1 } << 32) / 1021, 1021);
    expectContract (r, "every 1021st bit pattern");
    EXPECT_GT (r.checked, 4000000u);
}

TEST (Tanh, HoldsItsContractOnEveryFloatWhereTheFormulaChanges)
{
    struct Stretch { const char* where; float from; std::uint64_t count; };
    for (auto s : { Stretch { "tiny and subnormal", 0.0f, 1u << 20 },
                    Stretch { "around 0.75, where exp takes over", 0.74f, 1u << 20 },
                    Stretch { "around 9.01, where tanh rounds to 1", 8.99f, 1u << 18 },
                    Stretch { "around the limit 9.1", 9.09f, 1u << 16 } })
        expectContract (checkTanhContract (toBits (s.from), s.count), s.where);
}

TEST (Tanh, SpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ (toBits (tanhOf (0.0f)), toBits (0.0f));
    EXPECT_EQ (toBits (tanhOf (-0.0f)), toBits (-0.0f));
    EXPECT_EQ (tanhOf (inf), 1.0f);
    EXPECT_EQ (tanhOf (-inf), -1.0f);
    EXPECT_TRUE (std::isnan (tanhOf (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (tanhOf (20.0f), 1.0f);
    EXPECT_EQ (tanhOf (-9.5f), -1.0f);

    // Lanes and the single-value form agree lane by lane, also when the
    // lanes need different formulas (below and above 0.75) and a NaN or an
    // infinity shares the register.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Lanes x : { Lanes { 0.3f, -2.0f, 1e-5f, 7.5f }, Lanes { 0.7499999f, 0.75f, -0.7500001f, 0.0f },
                           Lanes { nan, 0.5f, -inf, 3.0f }, Lanes { -0.1f, 0.2f, 0.74f, -0.6f }, Lanes { 0.8f, -9.2f, 1.5f, 4.0f } })
    {
        const Lanes t = tanhLanes (x);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (toBits (t[k]), toBits (tanhOf (x[k]))) << "lane " << k << ", value " << x[k];
    }
}
