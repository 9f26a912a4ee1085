// A host that rescans or reloads plug-ins unloads the library: after the last
// instance and its editor are gone and the module is closed, no byte of the
// bundle's shared object may stay mapped. Each round starts and shuts down the
// host's JUCE, which is what closes JUCE's cached module handle.
#include "host/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>
#include <fstream>
#include <string>

namespace
{
const juce::String bundlePath (VELVET_BUNDLE_PATH);
const std::string libraryName = std::string (VELVET_PLUGIN_NAME) + ".so";

/** Lines of /proc/self/maps that map the bundle's shared object. */
int mappingsOfTheLibrary()
{
    std::ifstream maps ("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline (maps, line);)
        if (line.find (libraryName) != std::string::npos)
            ++count;
    return count;
}

/** One round as a host does it: scan, instantiate, open and close the editor,
    process a block, delete, and shut the host down. */
void loadUseAndUnload()
{
    juce::ScopedJuceInitialiser_GUI juceRunning;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath);
    ASSERT_EQ (found.size(), 1);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_GT (mappingsOfTheLibrary(), 0);

    instance->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        velvet::host::pumpMessages (50);
    }
    velvet::host::pumpMessages (50);
    instance->releaseResources();
    instance.reset();
}
} // namespace

TEST (UnloadableLibrary, TwentyRoundsLeaveNothingMapped)
{
    ASSERT_EQ (mappingsOfTheLibrary(), 0);

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);
        loadUseAndUnload();
        ASSERT_FALSE (HasFatalFailure());
        ASSERT_EQ (mappingsOfTheLibrary(), 0) << "the library stayed mapped after it was closed";
    }
}
