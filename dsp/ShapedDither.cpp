#include "dsp/ShapedDither.h"

namespace velvet
{
ShapedDither::ShapedDither() {}
void ShapedDither::prepare (double, std::size_t) {}
void ShapedDither::process (float*, std::size_t, unsigned) {}
float ShapedDither::nextNoise() noexcept { return 0.0f; }
void ShapedDither::reseed() noexcept {}
} // namespace velvet
