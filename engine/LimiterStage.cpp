#include "engine/LimiterStage.h"

namespace velvet
{
void LimiterStage::prepare (double, int, int) {}
void LimiterStage::control (juce::AudioProcessorValueTreeState&) noexcept {}
float LimiterStage::process (juce::AudioBuffer<float>&) noexcept { return 0.0f; }
} // namespace velvet
