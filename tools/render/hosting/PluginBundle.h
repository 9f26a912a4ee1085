#pragma once

#include "hosting/PluginSource.h"

namespace velvet::render
{
/** The built VST3 bundle, scanned once through JUCE's VST3 hosting the way a
    DAW scans it. Message thread only. */
class PluginBundle : public PluginSource
{
public:
    /** Scans the bundle. Throws RenderError when it is missing or not a VST3 plug-in. */
    explicit PluginBundle (const juce::File& bundle);

    /** A new, unprepared instance. Throws RenderError. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize) const override;

    const juce::File& file() const noexcept { return bundleFile; }

private:
    juce::File bundleFile;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
};
} // namespace velvet::render
