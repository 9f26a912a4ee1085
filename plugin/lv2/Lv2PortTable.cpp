/*
 * Builds the description of each parameter's control port by looking its id up in the parameter
 * table. An id with a float spec takes range, default and step from there; one without is
 * described as a switch. The rounding to a step grid is separate and needs only the value and the
 * step.
 */
#include "plugin/lv2/Lv2PortTable.h"

#include <cmath>


namespace velvet::lv2
{
namespace
{
    const FloatParameterSpec* floatSpecFor (const juce::String& id)
    {
        for (const auto& spec : slotParameters)
            if (id == spec.id)
                return &spec;

        for (const auto* spec : { &limiterThresholdSpec, &limiterReleaseSpec })
            if (id == spec->id)
                return spec;

        // No spec means a switch: the caller then keeps the 0 to 1 range and the step of 0.
        return nullptr;
    }

    const char* unitFor (const juce::String& id)
    {
        if (id == ids::in || id == ids::out || id == ids::limiterThreshold)
            return "db";
        if (id == ids::limiterRelease)
            return "ms";
        return nullptr;
    }
}

float onStepGrid (float plainValue, float step) noexcept
{
    // With a step of 0.5, 2.3 is 4.6 steps, rounds to 5 and gives 2.5. A step of 0 skips the
    // division and returns the value unchanged.
    return step > 0.0f ? (float) (std::round ((double) plainValue / step) * step) : plainValue;
}

std::vector<ParameterPort> describeParameterPorts (juce::AudioProcessor& processor)
{
    std::vector<ParameterPort> ports;

    for (auto* parameter : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        jassert (withId != nullptr);
        if (withId == nullptr)
            continue;

        ParameterPort port;
        port.symbol = withId->paramID;
        port.name = withId->getName (1024);
        port.unit = unitFor (port.symbol);

        if (const auto* spec = floatSpecFor (port.symbol))
        {
            port.minimum = spec->start;
            port.maximum = spec->end;
            port.defaultValue = spec->defaultValue;
            port.step = spec->step;
            port.integer = spec->step == 1.0f;
            port.logarithmic = spec->skew != 1.0f;
        }
        else
        {
            port.toggled = parameter->isBoolean();
            port.defaultValue = parameter->getDefaultValue() >= 0.5f ? 1.0f : 0.0f;
        }

        ports.push_back (port);
    }

    jassert (ports.size() == (size_t) numParameters);
    return ports;
}
} // namespace velvet::lv2
