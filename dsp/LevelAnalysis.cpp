#include "dsp/LevelAnalysis.h"

namespace velvet
{
void LevelAnalysis::prepare (double) {}

void LevelAnalysis::analyseChunk (const juce::AudioBuffer<float>&, float, juce::AudioPlayHead*) noexcept {}
} // namespace velvet
