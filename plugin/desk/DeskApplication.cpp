// The Standalone app: the framework's plug-in standalone replaced by the
// desk. It owns the processor, the audio device and the window, and hands
// everything else to DeskSession and DeskView.
#include "plugin/desk/DeskLayout.h"
#include "plugin/desk/DeskSession.h"
#include "plugin/desk/DeskView.h"
#include "plugin/desk/ExportPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

namespace velvet::desk
{
namespace
{
    const char* const audioSetupKey = "audioSetup";
    const char* const windowWidthKey = "windowWidth";

    // Each call builds a new, independent processor, so the same function serves for the one that
    // plays and as the factory given to the session and the export job. The wrapper type is set
    // first, so that the processor's constructor already sees a standalone.
    std::unique_ptr<juce::AudioProcessor> makeProcessor()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        return std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
    }

    /** Keeps the window's content at the panel's 3:1 sizes plus the strip. */
    class DeskConstrainer final : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit DeskConstrainer (juce::ResizableWindow& w) : window (w) {}

        // Only the requested width counts: the window's border is taken off it, the view gives the
        // content size for what is left, and the border is added back. The height the user drags
        // to is therefore replaced by the one that belongs to the width.
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&, const juce::Rectangle<int>&,
                          bool, bool, bool, bool) override
        {
            const auto border = window.getContentComponentBorder();
            const auto size = DeskView::sizeForWidth (bounds.getWidth() - border.getLeftAndRight());
            bounds.setSize (size.x + border.getLeftAndRight(), size.y + border.getTopAndBottom());
        }

    private:
        juce::ResizableWindow& window;
    };

    class DeskWindow final : public juce::DocumentWindow
    {
    public:
        DeskWindow (const juce::String& name, DeskView& view)
            : juce::DocumentWindow (name, juce::Colours::black, juce::DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (true);
            // The window only borrows the view, so the application has to keep it alive until the
            // window is gone. The `true` makes the window fit the content's present size, which is
            // why initialise() sizes the view before it creates the window.
            setContentNonOwned (&view, true);
            setConstrainer (&constrainer);
            setResizable (true, false);
        }

        // Closing the window takes the same way out as the Quit command, so a running export is
        // cancelled and waited for here too.
        void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

    private:
        DeskConstrainer constrainer { *this };
    };
}

class DeskApplication final : public juce::JUCEApplication,
                              private juce::ChangeListener
{
public:
    DeskApplication()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        // The storage parameters have to be set before the first getUserSettings(), which
        // initialise() dereferences straight away.
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    // Builds from the inside out: processor, session, view, window and then the device. Each one
    // holds a reference to something made before it, and shutdown() takes them down in the
    // opposite direction.
    void initialise (const juce::String& commandLine) override
    {
        auto& settings = *properties.getUserSettings();
        processor = makeProcessor();
        session = std::make_unique<DeskSession> (*processor, makeProcessor, settings);
        // Restoring before the view exists and before the device runs lets both start from the
        // saved setting, compare and loop state.
        session->restore();

        view = std::make_unique<DeskView> (*session, *processor, DeskView::Commands {
            [this] { chooseFile(); },
            [this] { exportMaster(); },
            [this] { showDeviceSettings(); },
            [this] { systemRequestedQuit(); } });

        const auto size = DeskView::sizeForWidth (settings.getIntValue (windowWidthKey, layout::defaultWidth));
        view->setSize (size.x, size.y);
        window = std::make_unique<DeskWindow> (getApplicationName(), *view);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
        view->grabKeyboardFocus();

        // The device comes last because its callback is the session's player, and because its
        // result is reported to the session.
        openDevice();

        // A file named on the command line (a file manager's "Open with") wins
        // over the one open last time.
        const auto arguments = getCommandLineParameterArray();
        // A relative name is resolved against the working directory, while an absolute path passes
        // through getChildFile() unchanged. Quotes left round the name are stripped first.
        if (! arguments.isEmpty() && arguments[0].isNotEmpty())
            session->open (juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0].unquoted()));
        juce::ignoreUnused (commandLine);
    }

    void shutdown() override
    {
        // The export panel refers to the session, the processor and the job, so its window goes
        // before any of them.
        exportWindow.reset();
        if (session != nullptr)
        {
            properties.getUserSettings()->setValue (windowWidthKey, view->getWidth());
            session->save();
        }

        // Once the callback is removed the device no longer calls into the player, and only then
        // may the session that owns the player be destroyed. The window, view, session and
        // processor follow in that order, since each uses the next.
        devices.removeAudioCallback (&session->player);
        devices.removeChangeListener (this);
        devices.closeAudioDevice();
        window.reset();
        view.reset();
        session.reset();
        processor.reset();
        properties.saveIfNeeded();
    }

    // Quits at once when nothing is in the way. Otherwise it asks again every 100 ms until the
    // export has stopped and no modal dialog is left.
    void systemRequestedQuit() override
    {
        // An export stops at its next block and removes its temporary file;
        // its pipeline needs the message loop until then.
        if (exportJob.isRunning())
            exportJob.cancel();

        // The timer looks the application up again instead of capturing `this`, so a call that
        // fires after the application has gone does nothing.
        if (exportJob.isRunning() || juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] { if (auto* app = JUCEApplicationBase::getInstance()) app->systemRequestedQuit(); });
        else
            quit();
    }

private:
    void openDevice()
    {
        const auto saved = properties.getUserSettings()->getXmlValue (audioSetupKey);
        // Asks for up to two inputs and two outputs. Without a saved setup, or when the saved one
        // cannot be opened, the manager falls back to the default device.
        const auto problem = devices.initialise (2, 2, saved.get(), true);
        devices.addChangeListener (this);
        devices.addAudioCallback (&session->player);
        // The listener was not yet registered while the device opened, so the first result is
        // reported by hand, along with its error text.
        deviceChanged (problem);
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        // The state is null while the user has not chosen a setup, so a default device is not
        // written down as if it had been picked.
        if (const auto state = devices.createStateXml())
            properties.getUserSettings()->setValue (audioSetupKey, state.get());
        deviceChanged ({});
    }

    // Tells the session either why there is no device or which pair is active. A change message
    // carries no error text, so a device lost later gets the general wording.
    void deviceChanged (const juce::String& problem)
    {
        auto* device = devices.getCurrentAudioDevice();

        if (device == nullptr)
        {
            session->setDeviceProblem (problem.isNotEmpty() ? problem : juce::String ("none could be opened"));
            return;
        }

        session->setDeviceProblem ({});
        const auto setup = devices.getAudioDeviceSetup();
        session->setDevicePair (setup.inputDeviceName, setup.outputDeviceName,
                                device->getActiveInputChannels().countNumberOfSetBits(),
                                device->getActiveOutputChannels().countNumberOfSetBits());
    }

    void chooseFile()
    {
        // The chooser is a member because launchAsync() returns at once and the object has to
        // outlive the dialog.
        chooser = std::make_unique<juce::FileChooser> ("Open a track", session->lastFolder(), "*.wav;*.wave;*.aif;*.aiff;*.aifc;*.flac");
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& c)
                              {
                                  // A cancelled dialog returns an empty file, which leaves the
                                  // current track alone.
                                  if (c.getResult() != juce::File())
                                      session->open (c.getResult());
                              });
    }

    void exportMaster()
    {
        if (session->player.track() == nullptr)
            return;

        // The window is built on the first export and reused after that, so the panel and the
        // pointer to it stay valid until shutdown().
        if (exportWindow == nullptr)
        {
            auto panel = std::make_unique<ExportPanel> (*session, *processor, exportJob);
            exportPanel = panel.get();
            juce::DialogWindow::LaunchOptions dialog;
            dialog.content.setOwned (panel.release());
            dialog.dialogTitle = "Export master";
            dialog.useNativeTitleBar = true;
            dialog.resizable = false;
            dialog.componentToCentreAround = window.get();
            // Not modal: the panel and the playback carry on while it exports.
            exportWindow.reset (dialog.create());
        }
        else if (! exportJob.isRunning())
        {
            // Coming back to the panel proposes an output again, but not during an export, whose
            // file is already settled.
            exportPanel->proposeOutput();
        }

        exportWindow->setVisible (true);
        exportWindow->toFront (true);
    }

    void showDeviceSettings()
    {
        // Zero is allowed as the minimum on both sides, so output alone is a valid choice. What is
        // picked here comes back through changeListenerCallback().
        auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (devices, 0, 2, 0, 2, false, false, true, false);
        selector->setSize (500, 420);
        juce::DialogWindow::LaunchOptions dialog;
        dialog.content.setOwned (selector.release());
        dialog.dialogTitle = "Audio device";
        dialog.dialogBackgroundColour = juce::Colour (0xff1b1c1f);
        dialog.useNativeTitleBar = true;
        dialog.resizable = false;
        dialog.launchAsync();
    }

    juce::ApplicationProperties properties;
    juce::AudioDeviceManager devices;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<DeskSession> session;
    // The job belongs to the application and not to the panel, so systemRequestedQuit() can ask
    // about it even when no export window was ever made.
    ExportJob exportJob { makeProcessor };
    std::unique_ptr<DeskView> view;
    std::unique_ptr<DeskWindow> window;
    std::unique_ptr<juce::DialogWindow> exportWindow;
    ExportPanel* exportPanel = nullptr;
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace velvet::desk

// The framework's start-up code calls this for the application object and deletes it at the end.
// The separate declaration gives the external function a prototype.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new velvet::desk::DeskApplication(); }
