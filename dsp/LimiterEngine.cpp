#include "dsp/LimiterEngine.h"

namespace velvet
{
LimiterEngine::LimiterEngine() : slots { -200, -200, 100, 0, 0, 1, 0, 0, 1, 0 } {}
void LimiterEngine::prepare (double, int, std::size_t) {}
void LimiterEngine::setParameter (std::size_t slot, int value) { slots[slot] = value; }
int LimiterEngine::getParameter (std::size_t slot) const { return slots[slot]; }
void LimiterEngine::reset() {}
void LimiterEngine::resetMeters() noexcept { minimumGain = 1.0f; }
void LimiterEngine::process (float*, std::size_t) {}
void LimiterEngine::recomputeCoefficients() {}
void LimiterEngine::processOversampled (float*, std::size_t) {}
} // namespace velvet
