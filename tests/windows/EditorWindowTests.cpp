// The plug-in's editor as a Windows host shows it: the built DLL loaded
// through JUCE's VST3 hosting, the editor in a real window. The test waits,
// with the message loop running, until the screen has been grabbed from
// outside (tests/windows/editor_snapshot.py, which runs it), then closes the
// editor and checks that the instance still works.
#include <juce_audio_processors/juce_audio_processors.h>

#include "host/BundleBinary.h"
#include "host/MessagePump.h"
#include "tests/support/HostedAudio.h"
#include "tests/support/JuceTestEnvironment.h"

#include <gtest/gtest.h>
#include <cmath>
#include <fstream>

namespace
{
void pump (int ms) { velvet::host::pumpMessages (ms); }

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, velvet::host::hostablePluginPath (VELVET_BUNDLE_PATH));
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
}

// The folder where this program and the script that grabs the screen meet:
// the program writes bounds.txt (the editor's screen rectangle), the script
// answers with grabbed.txt.
juce::File handshakeFolder()
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (
        juce::SystemStats::getEnvironmentVariable ("VELVET_EDITOR_HANDSHAKE", "editor-handshake"));
}

bool waitFor (const juce::File& file, int milliseconds)
{
    for (int waited = 0; waited < milliseconds && ! file.existsAsFile(); waited += 100)
        pump (100);
    return file.existsAsFile();
}
} // namespace

TEST (EditorWindow, OpensAtItsInitialSizeForAScreenshotAndClosingLeavesTheInstanceWorking)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr) << VELVET_BUNDLE_PATH;
    plugin->prepareToPlay (48000.0, 512);

    const auto handshake = handshakeFolder();
    ASSERT_TRUE (handshake.createDirectory().wasOk()) << handshake.getFullPathName();

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1200);
        EXPECT_EQ (editor->getHeight(), 400);

        editor->setTopLeftPosition (40, 60);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (2000);
        EXPECT_EQ (plugin->getActiveEditor(), editor.get());

        const auto bounds = editor->getScreenBounds();
        handshake.getChildFile ("bounds.txt").replaceWithText (juce::String (bounds.getX()) + " " + juce::String (bounds.getY()) + " "
                                                               + juce::String (bounds.getWidth()) + " " + juce::String (bounds.getHeight()) + "\n");
        EXPECT_TRUE (waitFor (handshake.getChildFile ("grabbed.txt"), 60000)) << "nobody grabbed the screen";
    }
    pump (300);
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);

    // The instance lives on: it still masters audio and keeps its parameters.
    auto& attack = *plugin->getParameters()[5];
    attack.setValueNotifyingHost (0.5f);
    const auto buffer = velvet::testing::processSineBlocks (*plugin, 8);
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.05f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    EXPECT_NEAR (attack.getValue(), 0.5f, 1.0e-3f);
    plugin->releaseResources();
}
