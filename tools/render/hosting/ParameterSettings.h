#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace velvet::render
{
/** One `--set ID=VALUE`, checked against the plug-in's parameter table. */
struct ParameterSetting
{
    juce::String id;
    float value = 0.0f;        ///< plain value in the parameter's own units, snapped to its step
    float normalised = 0.0f;   ///< the value as a host sends it, 0..1
};

/** Parses "ID=VALUE". VALUE is in the parameter's own units: decibels for
    in, out and limiter_threshold (an optional "dB" suffix is accepted),
    0..1 for the section amounts, 1..1000 for limiter_release, and
    on/off (1/0, true/false) for switches. Throws UsageError naming the id and
    its range when the id is unknown or the value is outside the range. */
ParameterSetting parseParameterSetting (const juce::String& text);

/** The plain value of a normalised host value for parameter `id`. */
float plainValueOf (const juce::String& id, float normalised);

/** One line per parameter (id, name, range, default) for --list-parameters. */
juce::StringArray describeParameters();
} // namespace velvet::render
