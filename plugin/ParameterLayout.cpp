#include "plugin/ParameterLayout.h"
#include "plugin/ParameterTable.h"

namespace velvet
{
namespace
{
    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const FloatParameterSpec& spec)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { spec.id, parameterVersionHint },
            spec.name,
            juce::NormalisableRange<float> (spec.start, spec.end, spec.step, spec.skew),
            spec.defaultValue);
    }

    std::unique_ptr<juce::AudioParameterBool> makeSwitch (const char* id, const juce::String& name, bool defaultValue)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, parameterVersionHint }, name, defaultValue);
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : slotParameters)
        layout.add (makeFloat (spec));

    for (int slot = bodySlot; slot <= attackSlot; ++slot)
    {
        const auto& row = sectionForSlot (slot);
        layout.add (makeSwitch (row.enabledId, juce::String (row.displayName) + " Enabled", true));
    }

    layout.add (makeSwitch (ids::limiterEnabled, limiterEnabledName, limiterEnabledDefault));
    layout.add (makeFloat (limiterThresholdSpec));
    layout.add (makeFloat (limiterReleaseSpec));
    return layout;
}
} // namespace velvet
