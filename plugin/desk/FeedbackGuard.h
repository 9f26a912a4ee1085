#pragma once

#include <juce_core/juce_core.h>

namespace velvet::desk
{
/** Whether live input through the desk could feed back into itself: input
    and output open on the same device (a computer's microphone and
    speakers, an interface's inputs and outputs), where what comes out can
    be picked up again. Different devices, or no input, cannot. */
bool couldFeedBack (const juce::String& inputDevice, const juce::String& outputDevice,
                    int activeInputs, int activeOutputs);

/** The name a choice to unmute is remembered under: the device pair. */
juce::String devicePairKey (const juce::String& inputDevice, const juce::String& outputDevice);
} // namespace velvet::desk
