#include "plugin/desk/FeedbackGuard.h"

namespace velvet::desk
{
bool couldFeedBack (const juce::String& inputDevice, const juce::String& outputDevice,
                    int activeInputs, int activeOutputs)
{
    if (activeInputs <= 0 || activeOutputs <= 0)
        return false;

    // An empty input name with active inputs is the device's own default
    // input: the same device as its output.
    return inputDevice.isEmpty() || inputDevice.trim().equalsIgnoreCase (outputDevice.trim());
}

juce::String devicePairKey (const juce::String& inputDevice, const juce::String& outputDevice)
{
    return inputDevice + " > " + outputDevice;
}
} // namespace velvet::desk
