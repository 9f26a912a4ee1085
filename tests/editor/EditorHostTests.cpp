// The panel as a DAW opens it: the built bundle loaded through JUCE's VST3
// hosting, its editor in a real window under Xvfb, driven with the X test
// extension's pointer so that the events take the same road as a user's.
#include <juce_audio_processors/juce_audio_processors.h>

#include "XTestPointer.h"
#include "host/BundleBinary.h"
#include "host/MessagePump.h"
#include "tests/support/HostedAudio.h"

#include <gtest/gtest.h>

namespace
{
struct JuceEnvironment final : ::testing::Environment
{
    void SetUp() override
    {
        velvet::testing::prepareBareXServer();
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { juce.reset(); }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);

void pump (int ms = 150) { velvet::host::pumpMessages (ms); }

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, velvet::host::hostablePluginPath (VELVET_BUNDLE_PATH));
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], 44100.0, 512, error);
}

juce::AudioProcessorParameter* hostParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

/** A user's pointer: moves, presses and drags with the message loop running between. */
struct Pointer
{
    void moveTo (juce::Point<int> p) { x.moveTo (p); pump (30); }
    void button (bool down) { x.button (down); pump (60); }

    void click (juce::Point<int> p)
    {
        moveTo (p);
        button (true);
        button (false);
    }

    void drag (juce::Point<int> from, juce::Point<int> by)
    {
        moveTo (from);
        button (true);
        for (int i = 1; i <= 10; ++i)
            moveTo (from + by * i / 10);
        button (false);
    }

    juce::Array<juce::uint32> grab (juce::Rectangle<int> area) { return x.grab (area); }

    velvet::testing::XTestPointer x;
};

/** An editor of the hosted plug-in, shown in its own window at the screen's corner. */
struct ShownEditor
{
    explicit ShownEditor (juce::AudioPluginInstance& plugin) : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (800);
    }

    ~ShownEditor() { editor.reset(); pump (100); }

    juce::Point<int> screen (int x, int y) const { return editor->localPointToGlobal (juce::Point<int> (x, y)); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

int countDifferent (const juce::Array<juce::uint32>& a, const juce::Array<juce::uint32>& b)
{
    int n = 0;
    for (int i = 0; i < std::min (a.size(), b.size()); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

// Window positions of the dials at the initial 1200 x 400 (the layout tests
// check the same rectangles inside the process).
const juce::Rectangle<int> bodyDial { 236, 235, 93, 88 };
const juce::Rectangle<int> inputDial { 55, 261, 52, 61 };
} // namespace

TEST (HostedEditor, OpensAtItsInitialSizeAndDrivesTheHostsParameters)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr) << VELVET_BUNDLE_PATH;
    Pointer pointer;
    ASSERT_TRUE (pointer.x.isOpen());

    ShownEditor shown (*plugin);
    ASSERT_NE (shown.editor, nullptr);
    EXPECT_EQ (shown.editor->getWidth(), 1200);
    EXPECT_EQ (shown.editor->getHeight(), 400);

    auto* body = hostParameter (*plugin, "Body");
    auto* bodyEnabled = hostParameter (*plugin, "Body Enabled");
    ASSERT_NE (body, nullptr);
    ASSERT_NE (bodyEnabled, nullptr);
    ASSERT_EQ (bodyEnabled->getValue(), 1.0f);

    // A click on the BODY dial switches the section off; the amount stays.
    const auto bodyCentre = shown.screen (bodyDial.getCentreX(), bodyDial.getY() + 30);
    pointer.click (bodyCentre);
    pump (300);
    EXPECT_EQ (bodyEnabled->getValue(), 0.0f);
    EXPECT_EQ (body->getValue(), 0.0f);

    // A drag of 40 pixels up and right turns it by 80 of the 250-pixel turn.
    pointer.drag (bodyCentre, { 40, -40 });
    pump (300);
    EXPECT_NEAR (body->getValue(), 80.0f / 250.0f, 0.01f);
    EXPECT_EQ (bodyEnabled->getValue(), 0.0f);
}

TEST (HostedEditor, HostAutomationMovesTheDial)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    Pointer pointer;
    ShownEditor shown (*plugin);
    ASSERT_NE (shown.editor, nullptr);

    const juce::Rectangle<int> knob (shown.screen (inputDial.getX(), inputDial.getY()), shown.screen (inputDial.getRight(), inputDial.getBottom()));
    const auto before = pointer.grab (knob);
    const auto settled = pointer.grab (knob);
    ASSERT_EQ (countDifferent (before, settled), 0) << "the panel is still while nothing changes";

    auto* input = hostParameter (*plugin, "Input (dB)");
    ASSERT_NE (input, nullptr);
    input->beginChangeGesture();
    input->setValueNotifyingHost (0.9f);
    input->endChangeGesture();
    pump (600);

    EXPECT_GT (countDifferent (before, pointer.grab (knob)), 100) << "the INPUT dial turned and its value box changed";
}

TEST (HostedEditor, ClosingAndReopeningMakesANewEditorAndTheProcessorLivesOn)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);

    const juce::AudioProcessorEditor* first = nullptr;
    {
        ShownEditor shown (*plugin);
        ASSERT_NE (shown.editor, nullptr);
        first = shown.editor.get();
        EXPECT_EQ (plugin->getActiveEditor(), first);
    }
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);

    {
        ShownEditor again (*plugin);
        ASSERT_NE (again.editor, nullptr);
        EXPECT_EQ (again.editor->getWidth(), 1200);
        hostParameter (*plugin, "Attack")->setValueNotifyingHost (0.5f);
        pump (200);
    }

    const auto buffer = velvet::testing::processSineBlocks (*plugin, 4);
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);
    EXPECT_NEAR (hostParameter (*plugin, "Attack")->getValue(), 0.5f, 1.0e-3f);
    plugin->releaseResources();
}
