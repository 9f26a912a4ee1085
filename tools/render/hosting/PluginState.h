#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velvet::render
{
/** Checks that `data` holds the plug-in's own state blob ("VC2!", a length,
    one line of XML with the root "VelvetPress", a zero byte) and returns the
    blob alone, without anything a host appended. `origin` names the data in
    the error. Throws RenderError. */
juce::MemoryBlock validatedStateBlob (const juce::MemoryBlock& data, const juce::String& origin);

/** Checks that `data` is a VST3 preset file whose component state is this
    plug-in's state blob. Throws RenderError. */
void validatePresetFile (const juce::MemoryBlock& data, const juce::String& origin);

/** The instance's own state blob, read through the VST3 component the way a
    DAW saves a project. Message thread. Throws RenderError. */
juce::MemoryBlock readStateBlob (juce::AudioPluginInstance& instance);

/** Restores a state blob into the instance's VST3 component and controller.
    Message thread. */
void writeStateBlob (juce::AudioPluginInstance& instance, const juce::MemoryBlock& blob);

/** The instance's settings as a standard .vstpreset file. Message thread. Throws RenderError. */
juce::MemoryBlock readPreset (juce::AudioPluginInstance& instance);

/** Loads a .vstpreset file into the instance. Message thread. Throws RenderError. */
void writePreset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& preset, const juce::String& origin);
} // namespace velvet::render

namespace velvet::render
{
/** The plain value stored for parameter `id` in a validated state blob, or
    `fallback` when the blob has none. */
double storedValue (const juce::MemoryBlock& blob, const juce::String& id, double fallback);
} // namespace velvet::render
