#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

namespace velvet::render
{
/** Where the renderer gets its plug-in instances from. The command-line
    program hosts the built VST3 bundle (PluginBundle); a program that owns
    the processor itself can hand the render pipeline its own source, as
    long as the instances it makes take the renderer's settings by their
    hosted parameter ids (see PluginSetup). Message thread only. */
class PluginSource
{
public:
    virtual ~PluginSource() = default;

    /** A new, unprepared instance. Throws RenderError. */
    virtual std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize) const = 0;
};
} // namespace velvet::render
