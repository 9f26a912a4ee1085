/*
 * Turns the preset, state and parameter choices into a PluginSetup and applies that setup to
 * plug-in instances. loadPluginSetup does the file reading and checking up front, so
 * applyPluginSetup works from memory and can be repeated for each new instance. Both file settings
 * and single parameters end in the instance, the latter through applySetting and
 * findHostedParameter.
 */
#include "hosting/PluginSetup.h"
#include "common/RenderError.h"
#include "hosting/FactoryPresetSettings.h"
#include "hosting/PluginState.h"

namespace velvet::render
{
namespace
{
    juce::MemoryBlock readWholeFile (const juce::String& path, const char* what)
    {
        // A relative path is resolved against the working directory, while an absolute one is
        // taken as it stands.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (! file.existsAsFile())
            throw RenderError (path.toStdString() + ": no such " + what + " file");

        juce::MemoryBlock data;

        if (! file.loadFileAsData (data))
            throw RenderError (path.toStdString() + ": cannot read the " + what + " file");

        return data;
    }
}

PluginSetup loadPluginSetup (const juce::String& presetFile, const juce::String& stateFile,
                             std::vector<ParameterSetting> settings)
{
    PluginSetup setup;

    const auto* factory = presetFile.isNotEmpty() && ! juce::File::getCurrentWorkingDirectory().getChildFile (presetFile).exists()
                              ? findFactoryPreset (presetFile) : nullptr;

    if (factory != nullptr)
    {
        setup.factoryPreset = settingsOf (*factory);
    }
    else if (presetFile.isNotEmpty() && ! juce::File::getCurrentWorkingDirectory().getChildFile (presetFile).exists()
             && ! presetFile.containsChar ('/') && ! presetFile.endsWithIgnoreCase (".vstpreset"))
    {
        // A bare name such as "Warm" that matches nothing ends here; "x/Warm" or "Warm.vstpreset"
        // goes on to readWholeFile, which reports a missing file instead.
        throw RenderError (presetFile.toStdString() + ": no such preset file or factory preset (see --list-presets)");
    }
    else if (presetFile.isNotEmpty())
    {
        auto data = readWholeFile (presetFile, "preset");
        // Has to run before the move, which gives the bytes away; since it throws on bad data, a
        // returned setup holds a checked preset.
        validatePresetFile (data, presetFile);
        setup.preset = std::move (data);
        setup.presetOrigin = presetFile;
    }

    if (stateFile.isNotEmpty())
        setup.state = validatedStateBlob (readWholeFile (stateFile, "state"), stateFile);

    setup.settings = std::move (settings);
    return setup;
}

juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& instance, const juce::String& id)
{
    // The mask works on the unsigned value: a hash of -5 is 0xfffffffb, becomes 0x7ffffffb and is
    // compared as the decimal text "2147483643".
    const auto hostNumber = juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);

    for (auto* parameter : instance.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == hostNumber)
                return parameter;

    return nullptr;
}

void applySetting (juce::AudioPluginInstance& instance, const ParameterSetting& setting)
{
    auto* parameter = findHostedParameter (instance, setting.id);

    if (parameter == nullptr)
        throw RenderError ("the loaded plug-in has no parameter '" + setting.id.toStdString() + "'");

    // On the message thread this reaches the plug-in's controller at once,
    // and through it the processor, which is not playing yet.
    parameter->setValue (setting.normalised);
}

void applyPluginSetup (juce::AudioPluginInstance& instance, const PluginSetup& setup)
{
    // loadPluginSetup fills either factoryPreset or preset, so at most one of these first two
    // steps has work to do.
    for (const auto& setting : setup.factoryPreset)
        applySetting (instance, setting);

    if (setup.preset)
    {
        writePreset (instance, *setup.preset, setup.presetOrigin);
        // Loading a preset bypasses the host's parameter cache; passing the
        // plug-in's state through the host again brings the cache up to date.
        writeStateBlob (instance, readStateBlob (instance));
    }

    if (setup.state)
        writeStateBlob (instance, *setup.state);

    // Must stay last: restoring a preset or state after this would overwrite the single
    // parameters.
    for (const auto& setting : setup.settings)
        applySetting (instance, setting);
}
} // namespace velvet::render
