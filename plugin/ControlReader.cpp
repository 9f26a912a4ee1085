#include "plugin/ControlReader.h"
#include "plugin/ParameterTable.h"

namespace velvet
{
namespace
{
    float load (const std::atomic<float>* value, float fallback) noexcept
    {
        return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
    }
}

ControlReader::ControlReader (juce::AudioProcessorValueTreeState& parameters)
{
    for (int slot = 0; slot < numSlots; ++slot)
        slotValues[(size_t) slot] = parameters.getRawParameterValue (slotParameters[(size_t) slot].id);

    for (const auto& row : sectionTable)
        sectionSwitches[(size_t) row.slot] = parameters.getRawParameterValue (row.enabledId);

    limiterOn = parameters.getRawParameterValue (ids::limiterEnabled);
    limiterThreshold = parameters.getRawParameterValue (ids::limiterThreshold);
    limiterRelease = parameters.getRawParameterValue (ids::limiterRelease);
}

Controls ControlReader::read() const noexcept
{
    Controls controls;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto index = (size_t) slot;
        const bool isSection = slot >= bodySlot && slot <= attackSlot;
        const bool switchedOff = isSection && load (sectionSwitches[index], 0.0f) < 0.5f;
        controls.chain[index] = switchedOff ? 0.0f : load (slotValues[index], 0.0f);
    }

    controls.limiterOn = load (limiterOn, 0.0f) >= 0.5f;
    controls.limiterThresholdDb = load (limiterThreshold, limiterThresholdSpec.defaultValue);
    controls.limiterRelease = load (limiterRelease, limiterReleaseSpec.defaultValue);
    return controls;
}
} // namespace velvet
