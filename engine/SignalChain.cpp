#include "engine/SignalChain.h"

namespace velvet
{
void SignalChain::prepare (double, int, int, const std::array<float, 7>&) { prepared = true; }
void SignalChain::release() noexcept { prepared = false; }
void SignalChain::setTargets (const std::array<float, 7>&) noexcept {}
void SignalChain::process (juce::AudioBuffer<float>&) noexcept {}
} // namespace velvet
