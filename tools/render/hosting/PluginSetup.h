#pragma once

#include "hosting/ParameterSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <optional>
#include <vector>

namespace velvet::render
{
/** How every hosted instance is set up before it is prepared: a preset (a
    factory preset's settings or a .vstpreset file), a state blob and single
    parameters, applied in that order. */
struct PluginSetup
{
    std::vector<ParameterSetting> factoryPreset;
    std::optional<juce::MemoryBlock> preset;   ///< a validated .vstpreset file
    juce::String presetOrigin;
    std::optional<juce::MemoryBlock> state;    ///< a validated state blob
    std::vector<ParameterSetting> settings;
};

/** Reads and validates the --preset and --state files. `presetFile` is a
    file when one exists at that path, else a factory preset's name.
    Throws RenderError. */
PluginSetup loadPluginSetup (const juce::String& presetFile, const juce::String& stateFile,
                             std::vector<ParameterSetting> settings);

/** The hosted parameter with the plug-in's string id. VST3 hosts know a
    parameter by a number that the plug-in derives from its id (the string's
    hash with the top bit cleared); this finds it the same way. Null if none. */
juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& instance, const juce::String& id);

/** Applies `setup` to an unprepared instance, so that the plug-in starts from
    these values without gliding to them. Message thread. Throws RenderError. */
void applyPluginSetup (juce::AudioPluginInstance& instance, const PluginSetup& setup);

/** Sets one parameter to a plain value. Message thread. Throws RenderError. */
void applySetting (juce::AudioPluginInstance& instance, const ParameterSetting& setting);
} // namespace velvet::render
