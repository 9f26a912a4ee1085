#pragma once

#include "hosting/PluginSetup.h"
#include "hosting/PluginSource.h"

namespace velvet::render
{
/** One plug-in instance set up for one file: its channel layout, its
    settings, prepared for offline rendering at the file's rate.
    Construct and destroy on the message thread; process on one render thread. */
class HostedPlugin
{
public:
    /** Creates, lays out, configures and prepares an instance. Throws RenderError. */
    HostedPlugin (const PluginSource& source, const PluginSetup& setup,
                  double sampleRate, int channels, int blockSize);
    ~HostedPlugin();

    /** The latency the host was told, in samples. The plug-in reports it from
        its preparation, and the news reaches the host through the message
        loop: read it only after the loop has run. Message thread. */
    int latencySamples() const;

    /** The plug-in's own state blob. Message thread. Throws RenderError. */
    juce::MemoryBlock stateBlob();

    /** Processes one block in place, at most the prepared block size. Render thread. */
    void process (juce::AudioBuffer<float>& block);

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer noMidi;
};
} // namespace velvet::render
