#pragma once

#include "hosting/ParameterSettings.h"

#include "plugin/FactoryPresets.h"

namespace velvet::render
{
/** The factory preset called `name` (any case), or null. */
const FactoryPreset* findFactoryPreset (const juce::String& name);

/** Every parameter of a factory preset as the settings --set would make,
    in host order, so that a preset fully defines the sound. */
std::vector<ParameterSetting> settingsOf (const FactoryPreset& preset);

/** One line per factory preset (name, then what it is for) for --list-presets. */
juce::StringArray describeFactoryPresets();
} // namespace velvet::render
