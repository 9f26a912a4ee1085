/*
 * Gathers the delivery choices from the combo boxes, hands them to the export job with a snapshot
 * of the processor's state, and shows how the job is doing. Control runs from the Export button
 * through startExport() to the job; results come back by polling, as timerCallback() reads the
 * job's progress and takes its outcome. The chosen file is the one record of where the master
 * goes, and the path label only displays it. showRunning() switches the controls between choosing
 * and exporting, so the choices stay fixed while a job runs.
 */
#include "plugin/desk/ExportPanel.h"
#include "plugin/desk/DeskColours.h"

namespace velvet::desk
{
namespace
{
    // A combo box id of 0 means no selection and id 1 is the "None" item, so entry i of this table
    // and the next has id i + 2. Id 4, for example, reads targets[2], which is -16.
    const double targets[] { -23.0, -18.0, -16.0, -14.0, -11.0, -9.0 };
    const double ceilings[] { -2.0, -1.0, -0.5, -0.3, -0.1 };
    // Indexed by the bit depth id less 1, so the order must match the items added in the
    // constructor: id 2 gives 24.
    const int depths[] { 16, 24, 32 };
    // Indexed by the format id less 1, in the order WAV, AIFF, FLAC.
    const char* const extensions[] { "wav", "aiff", "flac" };
}

ExportPanel::ExportPanel (DeskSession& s, juce::AudioProcessor& p, ExportJob& j)
    : session (s), processor (p), job (j)
{
    target.addItem ("None: as the setting gives it", 1);
    for (int i = 0; i < (int) std::size (targets); ++i)
        target.addItem (juce::String (targets[i], 0) + " LUFS", i + 2);
    target.setSelectedId (1);

    ceiling.addItem ("None (-1 dBTP with a target)", 1);
    for (int i = 0; i < (int) std::size (ceilings); ++i)
        ceiling.addItem (juce::String (ceilings[i], 1) + " dBTP", i + 2);
    ceiling.setSelectedId (1);

    bits.addItem ("16-bit (dithered)", 1);
    bits.addItem ("24-bit (dithered)", 2);
    bits.addItem ("32-bit float", 3);
    bits.setSelectedId (2);

    format.addItem ("WAV", 1);
    format.addItem ("AIFF", 2);
    format.addItem ("FLAC", 3);
    format.setSelectedId (1);
    format.onChange = [this] { formatChanged(); };

    for (auto* label : { &targetLabel, &ceilingLabel, &bitsLabel, &formatLabel, &outputLabel })
    {
        label->setColour (juce::Label::textColourId, colours::dimText);
        addAndMakeVisible (label);
    }

    for (auto* component : std::initializer_list<juce::Component*> { &target, &ceiling, &bits, &format, &report, &outputPath,
                                                                     &browse, &exportButton, &cancelButton, &progress, &summary })
        addAndMakeVisible (component);

    outputPath.setColour (juce::Label::textColourId, colours::text);
    summary.setMultiLine (true);
    summary.setReadOnly (true);
    summary.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    summary.setColour (juce::TextEditor::backgroundColourId, colours::well);

    browse.onClick = [this] { chooseOutput(); };
    exportButton.onClick = [this] { startExport(); };
    cancelButton.onClick = [this] { job.cancel(); };

    // Needs the format selected above: without a selection the id is 0 and the extension index
    // would be -1.
    proposeOutput();
    // The job is held by reference and may already be running when a panel is built, so the
    // controls start from its state.
    showRunning (job.isRunning());
    setSize (560, 420);
    startTimerHz (10);
}

ExportPanel::~ExportPanel() = default;

void ExportPanel::proposeOutput()
{
    // For "Song.flac" with WAV selected this gives "Song master.wav" in the same folder. Without
    // an open track the previous choice stays.
    if (const auto* track = session.player.track())
        chosen = track->file.getSiblingFile (track->file.getFileNameWithoutExtension() + " master")
                     .withFileExtension (extensions[format.getSelectedId() - 1]);
    outputPath.setText (chosen.getFullPathName(), juce::dontSendNotification);
}

void ExportPanel::formatChanged()
{
    // Only WAV stores float samples.
    bits.setItemEnabled (3, format.getSelectedId() == 1);
    // Disabling an item does not deselect it, so a selected 32-bit float has to be moved to 24-bit
    // here.
    if (format.getSelectedId() != 1 && bits.getSelectedId() == 3)
        bits.setSelectedId (2);

    if (chosen != juce::File())
        chosen = chosen.withFileExtension (extensions[format.getSelectedId() - 1]);
    outputPath.setText (chosen.getFullPathName(), juce::dontSendNotification);
}

// Id 1 in the target or ceiling box leaves that field as ExportChoices initialises it. Other ids
// are shifted back by 2, so target id 3 gives targets[1], -18 LUFS.
ExportChoices ExportPanel::choices() const
{
    ExportChoices c;
    if (target.getSelectedId() > 1)
        c.targetLufs = targets[target.getSelectedId() - 2];
    if (ceiling.getSelectedId() > 1)
        c.ceilingDbtp = ceilings[ceiling.getSelectedId() - 2];
    c.bits = depths[bits.getSelectedId() - 1];
    c.reportPicture = report.getToggleState();
    return c;
}

juce::File ExportPanel::output() const
{
    return chosen;
}

void ExportPanel::chooseOutput()
{
    // launchAsync() returns at once, so the chooser is kept in a member to live until its callback
    // has run.
    chooser = std::make_unique<juce::FileChooser> ("Export the master as", chosen, "*.wav;*.aif;*.aiff;*.flac");
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this] (const juce::FileChooser& c)
                          {
                              // A dismissed dialog yields an empty file; the earlier choice then
                              // stands.
                              if (c.getResult() == juce::File())
                                  return;

                              chosen = c.getResult();
                              const auto extension = chosen.getFileExtension().toLowerCase();
                              format.setSelectedId (extension == ".flac" ? 3 : extension == ".aif" || extension == ".aiff" ? 2 : 1,
                                                    juce::dontSendNotification);
                              // A missing or unknown extension was taken as WAV above, so the name
                              // is made to agree: "Song" and "Song.mp3" both become "Song.wav".
                              if (! chosen.hasFileExtension ("wav;aif;aiff;flac"))
                                  chosen = chosen.withFileExtension ("wav");
                              outputPath.setText (chosen.getFullPathName(), juce::dontSendNotification);
                          });
}

bool ExportPanel::startExport()
{
    const auto* track = session.player.track();
    if (track == nullptr)
        return false;

    // The state is copied out here on the message thread, so the job is given the setting as it
    // stood when Export was pressed.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto refusal = job.start (track->file, chosen, choices(), state);

    // An empty string from the job means it has started; other text is the reason it did not, and
    // the controls then stay usable.
    if (refusal.isNotEmpty())
    {
        summary.setText (refusal);
        return false;
    }

    summary.setText ("Mastering " + track->file.getFileName() + " ...");
    showRunning (true);
    return true;
}

void ExportPanel::showRunning (bool running)
{
    for (auto* c : std::initializer_list<juce::Component*> { &target, &ceiling, &bits, &format, &report, &browse, &exportButton })
        c->setEnabled (! running);
    // Must follow the loop, which has just set this button by the running flag alone; exporting
    // also needs an open track.
    exportButton.setEnabled (! running && session.player.track() != nullptr);
    cancelButton.setEnabled (running);
}

void ExportPanel::timerCallback()
{
    // The progress bar holds a reference to this value, so assigning it is enough. When no job
    // runs the last value is kept, which leaves a finished bar full.
    progressValue = job.isRunning() ? job.progress() : progressValue;

    if (auto outcome = job.take())
    {
        progressValue = outcome->written ? 1.0 : 0.0;
        summary.setText (outcome->summary);
        showRunning (false);
    }
}

void ExportPanel::paint (juce::Graphics& g)
{
    g.fillAll (colours::strip);
}

void ExportPanel::resized()
{
    // At the constructor's 560 by 420 the margins leave 532 by 392. The rows and gaps above the
    // summary take 230 of that height, so the summary gets the remaining 162.
    auto area = getLocalBounds().reduced (14);
    const int row = 26, gap = 6, labelWidth = 130;

    for (auto [label, field] : { std::pair<juce::Component*, juce::Component*> { &targetLabel, &target }, { &ceilingLabel, &ceiling },
                                 { &bitsLabel, &bits }, { &formatLabel, &format } })
    {
        auto line = area.removeFromTop (row);
        label->setBounds (line.removeFromLeft (labelWidth));
        field->setBounds (line.removeFromLeft (260));
        area.removeFromTop (gap);
    }

    report.setBounds (area.removeFromTop (row).withTrimmedLeft (labelWidth));
    area.removeFromTop (gap);

    auto line = area.removeFromTop (row);
    outputLabel.setBounds (line.removeFromLeft (labelWidth));
    // The button is cut from the right first, so the path takes the width left over and grows with
    // the panel.
    browse.setBounds (line.removeFromRight (90));
    outputPath.setBounds (line.withTrimmedRight (6));
    area.removeFromTop (gap * 2);

    line = area.removeFromTop (row);
    exportButton.setBounds (line.removeFromLeft (100));
    line.removeFromLeft (gap);
    cancelButton.setBounds (line.removeFromLeft (120));
    line.removeFromLeft (gap);
    progress.setBounds (line);
    area.removeFromTop (gap);
    summary.setBounds (area);
}
} // namespace velvet::desk
