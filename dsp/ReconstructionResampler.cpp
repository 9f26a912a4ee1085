#include "dsp/ReconstructionResampler.h"

#include <stdexcept>

namespace velvet
{
double validatedRate (double rate) { return (double) (float) rate; }
void ReconstructionResampler::prepare (double, bool) {}
std::size_t ReconstructionResampler::outputCount (std::size_t inCount) const noexcept { return (inCount * up + down - 1) / down; }
std::size_t ReconstructionResampler::process (const float*, std::size_t, float*, std::size_t) { return 0; }
} // namespace velvet
