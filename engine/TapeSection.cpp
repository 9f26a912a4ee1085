#include "engine/TapeSection.h"

#include <cmath>

namespace velvet
{
TapeSection::Constants TapeSection::constantsFor (float amount) noexcept
{
    return { amount, 1.0f + 0.85f * amount, 1.0f + (0.68f - 0.14f * amount) * amount, 1.0f - amount };
}

float TapeSection::process (float y, const Constants& c) noexcept
{
    return std::tanh (c.drive * y) * c.makeup / c.drive + (y - std::tanh (y)) * c.residue;
}

void TapeSection::process (float* samples, const Constants* constants, int numSamples) noexcept
{
    for (int j = 0; j < numSamples; ++j)
        if (constants[j].amount > 0.0f)
            samples[j] = process (samples[j], constants[j]);
}
} // namespace velvet
