#pragma once

#include "plugin/desk/DeskPlayer.h"
#include "plugin/desk/LoudnessMatch.h"
#include "plugin/desk/MeterFeed.h"
#include "plugin/desk/TrackLoader.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <functional>

namespace velvet::desk
{
/** The desk's state on the message thread: the open track, the transport,
    Compare and its matched gain, the meters, the live input's muting and
    the one status line of the strip; saved to and restored from the
    settings file. The view and the app only call this. Message thread. */
class DeskSession : private juce::Timer
{
public:
    /** `settings` and `processor` outlive the session. */
    DeskSession (juce::AudioProcessor& processor, LoudnessMatch::ProcessorFactory makeProcessor,
                 juce::PropertiesFile& settings);
    ~DeskSession() override;

    /** Brings back the setting, Compare, loop and the last track (opened in the background). */
    void restore();
    /** Writes the setting, Compare, loop and the track to the settings file. */
    void save();

    /** Opens a track in the background; a refusal leaves everything as it was. */
    void open (const juce::File& file);
    /** Opens a track and waits; returns the refusal line, empty on success. */
    juce::String openNow (const juce::File& file);
    bool isOpening() const { return loader.isBusy(); }

    void togglePlay();
    void setLooping (bool shouldLoop);
    void setComparing (bool original);
    /** Moves playback to a fraction 0..1 of the track. */
    void seekToFraction (double fraction);
    double positionFraction() const;
    double positionSeconds() const;

    /** The device could not be opened (`problem`), or empty once one is. */
    void setDeviceProblem (const juce::String& problem);
    /** Mutes the live input when the device pair could feed back, unless the
        person unmuted this pair before. */
    void setDevicePair (const juce::String& inputDevice, const juce::String& outputDevice, int activeInputs, int activeOutputs);
    /** Unmutes the live input and remembers that for this device pair. */
    void unmuteInput();
    bool isInputMuted() const noexcept { return player.isInputMuted(); }

    /** The strip's one line: a refusal, the device's state, the input's muting or the track. */
    juce::String statusLine() const;
    /** How the strip's Compare button reads: the matched gain, or that it is being measured. */
    juce::String compareGainText() const;

    const juce::File& lastFolder() const noexcept { return folder; }

    /** Drains the meters, takes finished loads and measurements, and
        re-measures the master after the setting changed; the timer calls it. */
    void tick();

    /** Called after anything the strip shows changed. */
    std::function<void()> onChange;

    DeskPlayer player;
    MeterFeed meters { player.meterTap() };
    LoudnessMatch match;

private:
    void timerCallback() override { tick(); }
    void adopt (TrackLoader::Result result);
    void measureMaster();
    std::vector<float> parameterValues() const;
    void changed() { if (onChange) onChange(); }

    juce::AudioProcessor& processor;
    juce::PropertiesFile& settings;
    TrackLoader loader;
    std::unique_ptr<LoadedTrack> retired;
    juce::File folder;
    juce::String refusal, deviceProblem, devicePair;
    bool feedbackPossible = false;
    juce::uint32 refusalShownAt = 0;
    std::vector<float> measuredValues;
    int settleTicks = -1;
};
} // namespace velvet::desk
