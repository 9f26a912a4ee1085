#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velvet
{
/** Builds the fifteen host parameters in host order from the parameter table:
    the seven slots, the five section switches in slot order, then the limiter's
    switch, threshold and release. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
}
