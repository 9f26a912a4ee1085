#pragma once

#include "plugin/desk/DeskSession.h"
#include "plugin/desk/ExportJob.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace velvet::desk
{
/** The Export master dialog's content: the renderer's delivery choices
    (loudness target or none, true-peak ceiling, bit depth, format, report
    picture), where the master goes, a progress bar with a cancel button and,
    at the end, the renderer's summary. The export runs on its own thread;
    the dialog is not modal, so the panel and the playback carry on.
    Message thread. */
class ExportPanel final : public juce::Component,
                          private juce::Timer
{
public:
    ExportPanel (DeskSession& session, juce::AudioProcessor& processor, ExportJob& job);
    ~ExportPanel() override;

    /** Proposes an output for the open track ("<name> master.<format>"). */
    void proposeOutput();

    /** What the choices ask for. */
    ExportChoices choices() const;
    juce::File output() const;

    /** Starts exporting; false (with the refusal shown) when refused. */
    bool startExport();

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    void chooseOutput();
    void formatChanged();
    void showRunning (bool running);

    DeskSession& session;
    juce::AudioProcessor& processor;
    ExportJob& job;

    juce::Label targetLabel { {}, "Loudness target" }, ceilingLabel { {}, "True-peak ceiling" },
                bitsLabel { {}, "Bit depth" }, formatLabel { {}, "Format" }, outputLabel { {}, "Master file" };
    juce::ComboBox target, ceiling, bits, format;
    juce::ToggleButton report { "Report picture beside the master (.png)" };
    juce::Label outputPath;
    juce::TextButton browse { "Choose..." }, exportButton { "Export" }, cancelButton { "Cancel export" };
    double progressValue = 0.0;
    juce::ProgressBar progress { progressValue };
    juce::TextEditor summary;
    juce::File chosen;
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace velvet::desk
