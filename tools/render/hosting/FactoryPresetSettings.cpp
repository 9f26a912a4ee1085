/*
 * Finds a preset by name and expands it into parameter settings by writing each value as ID=VALUE
 * text for parseParameterSetting(), so presets pass the same range check and snapping as typed
 * settings.
 */
#include "hosting/FactoryPresetSettings.h"

#include "plugin/ParameterTable.h"

namespace velvet::render
{
const FactoryPreset* findFactoryPreset (const juce::String& name)
{
    for (const auto& preset : factoryPresets)
        if (name.trim().equalsIgnoreCase (preset.name))
            return &preset;

    return nullptr;
}

std::vector<ParameterSetting> settingsOf (const FactoryPreset& p)
{
    // The text keeps three decimals, so -1.5 goes in as "-1.500"; a value outside the parameter's
    // range throws UsageError.
    const auto number = [] (const char* id, float value)
    {
        return parseParameterSetting (juce::String (id) + "=" + juce::String (value, 3));
    };

    std::vector<ParameterSetting> settings {
        number (ids::in, p.inputDb),   number (ids::weight, p.body),  number (ids::ignite, p.density),
        number (ids::heat, p.tape),    number (ids::air, p.sheen),    number (ids::punch, p.attack),
        number (ids::out, p.outputDb) };

    // The section switches sit between the slot values and the limiter, as in knownParameters().
    for (const auto& row : sectionTable)
        settings.push_back (parseParameterSetting (juce::String (row.enabledId) + "=on"));

    settings.push_back (parseParameterSetting (juce::String (ids::limiterEnabled) + (p.limiterOn ? "=on" : "=off")));
    settings.push_back (number (ids::limiterThreshold, p.thresholdDb));
    settings.push_back (number (ids::limiterRelease, p.release));
    return settings;
}

juce::StringArray describeFactoryPresets()
{
    juce::StringArray lines;

    for (const auto& p : factoryPresets)
        lines.add (juce::String (p.name).paddedRight (' ', 20) + "  " + p.purpose);

    return lines;
}
} // namespace velvet::render
