/*
 * Ties the player, the track loader, the loudness match, the meters and the saved settings
 * together behind the desk's commands. Commands act on the player, and some also write to the
 * settings at once. Slow work finishes elsewhere and is picked up by tick(), 30 times a second: it
 * adopts a loaded track, applies a new compare gain and measures again once the parameters have
 * rested. A track change has a fixed order in adopt(), because a running measurement reads the
 * track about to be replaced.
 */
#include "plugin/desk/DeskSession.h"
#include "plugin/desk/FeedbackGuard.h"

#include <cmath>

namespace velvet::desk
{
namespace
{
    namespace keys
    {
        const char* const state = "processorState";
        const char* const lastFile = "lastFile";
        const char* const lastFolder = "lastFolder";
        const char* const comparing = "compare";
        const char* const looping = "loop";
        const char* const unmutedPairs = "unmutedInputs";
    }

    constexpr int ticksPerSecond = 30;
    /** The setting has to rest this long before the master is measured again. */
    constexpr int settleTicksAfterChange = ticksPerSecond / 2;
    constexpr juce::uint32 refusalShownMs = 12000;

    // Whole seconds, cut and not rounded: 125.9 gives "2:05".
    juce::String timeText (double seconds)
    {
        const auto whole = (int) seconds;
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    // Shows a decimal only when the rate needs one: 48000 gives "48 kHz" and 44100 gives "44.1
    // kHz".
    juce::String rateText (double rate)
    {
        return juce::String (rate / 1000.0, std::fmod (rate, 1000.0) == 0.0 ? 0 : 1) + " kHz";
    }
}

DeskSession::DeskSession (juce::AudioProcessor& p, LoudnessMatch::ProcessorFactory makeProcessor,
                          juce::PropertiesFile& file)
    : player (p), match (std::move (makeProcessor)), processor (p), settings (file)
{
    folder = juce::File (settings.getValue (keys::lastFolder, juce::File::getSpecialLocation (juce::File::userMusicDirectory).getFullPathName()));
    startTimerHz (ticksPerSecond);
}

DeskSession::~DeskSession()
{
    // The timer stops first, so no tick can start another measurement after the cancel.
    stopTimer();
    match.cancel();
}

void DeskSession::restore()
{
    juce::MemoryBlock state;
    // On the first run there is no saved state, and the processor keeps its defaults.
    if (state.fromBase64Encoding (settings.getValue (keys::state)) && state.getSize() > 0)
        processor.setStateInformation (state.getData(), (int) state.getSize());

    player.setComparing (settings.getBoolValue (keys::comparing, false));
    player.setLooping (settings.getBoolValue (keys::looping, false));
    // Taken after the state is restored, so that tick() does not see the restored values as a
    // change made by the user.
    measuredValues = parameterValues();

    const juce::File last (settings.getValue (keys::lastFile));
    if (last != juce::File() && settings.getValue (keys::lastFile).isNotEmpty())
        open (last);
}

void DeskSession::save()
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    settings.setValue (keys::state, state.toBase64Encoding());
    settings.setValue (keys::comparing, player.isComparing());
    settings.setValue (keys::looping, player.isLooping());
    // Without a track an empty name is stored, so the next start goes to the live input instead of
    // reopening an old file.
    settings.setValue (keys::lastFile, player.track() != nullptr ? player.track()->file.getFullPathName() : juce::String());
    settings.setValue (keys::lastFolder, folder.getFullPathName());
    settings.saveIfNeeded();
}

// Returns before the file is loaded. tick() collects the result and passes it to adopt(), and
// until then the current track stays.
void DeskSession::open (const juce::File& file)
{
    loader.start (file);
    changed();
}

// The blocking version of open(), with a cancel flag that stays false. The refusal is copied first
// because adopt() takes the result over; an empty line means there was no refusal.
juce::String DeskSession::openNow (const juce::File& file)
{
    const std::atomic<bool> never { false };
    auto result = TrackLoader::loadNow (file, never);
    auto line = result.refusal;
    adopt (std::move (result));
    return line;
}

// A refused file changes only the status line, and the current track plays on. An accepted one
// replaces the track, restarts the meters and the measurement, and is saved at once as the last
// file.
void DeskSession::adopt (TrackLoader::Result result)
{
    if (result.track == nullptr)
    {
        refusal = result.refusal;
        refusalShownAt = juce::Time::getMillisecondCounter();
        changed();
        return;
    }

    refusal.clear();
    folder = result.file.getParentDirectory();

    // The measurement reads the old track: stop it before the track goes.
    match.cancel();
    retired = player.swapTrack (std::move (result.track));
    // The old track is freed here, after swapTrack() has let go of the player's lock.
    retired.reset();

    meters.restart();
    measureMaster();
    save();
    changed();
}

void DeskSession::togglePlay()
{
    player.setPlaying (! player.isPlaying());
    changed();
}

void DeskSession::setLooping (bool shouldLoop)
{
    player.setLooping (shouldLoop);
    settings.setValue (keys::looping, shouldLoop);
    changed();
}

void DeskSession::setComparing (bool original)
{
    player.setComparing (original);
    settings.setValue (keys::comparing, original);
    meters.restart();   // the integrated reading is of one of the two at a time
    changed();
}

void DeskSession::seekToFraction (double fraction)
{
    // The fraction is clamped, so a drag past either end of the track lands on its first frame or
    // its end.
    if (const auto* track = player.track())
        player.seek ((juce::int64) std::llround (juce::jlimit (0.0, 1.0, fraction) * (double) track->frames()));
    changed();
}

double DeskSession::positionFraction() const
{
    const auto* track = player.track();
    // A track without frames gives 0 instead of a division by zero.
    return track != nullptr && track->frames() > 0 ? (double) player.heardPosition() / (double) track->frames() : 0.0;
}

double DeskSession::positionSeconds() const
{
    const auto* track = player.track();
    return track != nullptr ? (double) player.heardPosition() / track->sampleRate : 0.0;
}

void DeskSession::setDeviceProblem (const juce::String& problem)
{
    deviceProblem = problem;
    changed();
}

void DeskSession::setDevicePair (const juce::String& inputDevice, const juce::String& outputDevice, int activeInputs, int activeOutputs)
{
    devicePair = devicePairKey (inputDevice, outputDevice);
    feedbackPossible = couldFeedBack (inputDevice, outputDevice, activeInputs, activeOutputs);
    const auto unmuted = juce::StringArray::fromLines (settings.getValue (keys::unmutedPairs));
    // The input is muted only when this pair could feed back and the user has not unmuted it
    // before. A pair that cannot feed back is opened without asking.
    player.setInputMuted (feedbackPossible && ! unmuted.contains (devicePair));
    changed();
}

// Remembers the permission for this device pair, one key per line in the settings, so the same
// pair starts unmuted next time while another risky pair is still muted.
void DeskSession::unmuteInput()
{
    auto unmuted = juce::StringArray::fromLines (settings.getValue (keys::unmutedPairs));
    unmuted.addIfNotAlreadyThere (devicePair);
    unmuted.removeEmptyStrings();
    settings.setValue (keys::unmutedPairs, unmuted.joinIntoString ("\n"));
    player.setInputMuted (false);
    changed();
}

// The first case that applies wins: a refusal, then loading, then a missing device, then the live
// input, then the track. A refusal therefore hides the track's details until tick() clears it.
juce::String DeskSession::statusLine() const
{
    if (refusal.isNotEmpty())
        return refusal;

    if (loader.isBusy())
        return "Opening...";

    const auto* track = player.track();

    if (deviceProblem.isNotEmpty())
        return "No audio device: " + deviceProblem + ". Export still works; choose a device in Audio > Device settings.";

    if (track == nullptr)
    {
        if (player.isInputMuted())
            return "Live input muted: input and output are the same device and could feed back. "
                   "With headphones on, press M (or Audio > Unmute input) to hear it.";

        return "Live input through the processor. Drop a WAV, AIFF or FLAC file here, or File > Open, to master a track.";
    }

    auto line = track->file.getFileName() + "  |  " + rateText (track->sampleRate) + " "
              + (track->channels() == 1 ? "mono" : "stereo") + ", " + juce::String (track->bitsPerSample) + "-bit, "
              + timeText (track->seconds());

    if (player.isConverting())
        line << "  |  " << PlaybackResampler::describe (track->sampleRate, player.deviceRate());

    return line;
}

juce::String DeskSession::compareGainText() const
{
    if (player.track() == nullptr)
        return {};

    if (const auto gain = match.gainDb())
        return (*gain >= 0.0 ? "+" : "") + juce::String (*gain, 1) + " dB" + (match.isMeasuring() ? "..." : "");

    return "matching...";
}

std::vector<float> DeskSession::parameterValues() const
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

void DeskSession::measureMaster()
{
    if (const auto* track = player.track())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        // The values are noted together with the state that is measured, so any later difference
        // counts as a new setting.
        measuredValues = parameterValues();
        match.start (*track, state);
    }
}

void DeskSession::tick()
{
    meters.drain();

    // A finished load is adopted before the match is polled, so a measurement of the replaced
    // track is cancelled first.
    if (auto result = loader.take())
        adopt (std::move (*result));

    if (match.poll())
    {
        if (const auto gain = match.gainDb())
            player.setCompareGainDb ((float) *gain);
        changed();
    }

    // A changed setting makes a new master: measure it once the knobs rest.
    if (parameterValues() != measuredValues)
    {
        measuredValues = parameterValues();
        // Every further change starts the count of 15 ticks again. Turning a knob for three
        // seconds therefore leads to one measurement, about half a second after it stops.
        settleTicks = settleTicksAfterChange;
    }
    else if (settleTicks > 0 && --settleTicks == 0)
    {
        measureMaster();
        changed();
    }

    // The unsigned difference stays right when the millisecond counter wraps round to zero.
    if (refusal.isNotEmpty() && juce::Time::getMillisecondCounter() - refusalShownAt > refusalShownMs)
    {
        refusal.clear();
        changed();
    }
}
} // namespace velvet::desk
