#pragma once

#include "plugin/desk/InProcessPlugin.h"
#include "plugin/desk/LoadedTrack.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace velvet::render { class HostedPlugin; }

namespace velvet::desk
{
/** The level Compare plays the original at: the master's integrated loudness
    less the original's, both of the whole track. The original's is measured
    once when the track opens; the master's by the renderer's own plug-in
    pass over the whole track with the current setting (the master the
    export writes, before delivery) and its meter, on a thread of its own,
    again whenever the setting changes. One gain for the whole track, known before play
    starts, the same wherever one listens and however often one seeks or
    loops, as delivery measures a master. Message thread. */
class LoudnessMatch
{
public:
    using ProcessorFactory = InProcessSource::Factory;

    explicit LoudnessMatch (ProcessorFactory makeProcessor);
    ~LoudnessMatch();

    /** Starts measuring the master of `track` with the processor state
        `state`, cancelling a measurement in progress. `track` must outlive
        the measurement (cancel() before it goes). */
    void start (const LoadedTrack& track, const juce::MemoryBlock& state);

    /** Stops a measurement in progress and forgets the gain. */
    void cancel();

    /** Takes a finished measurement; true when it brought a new gain. */
    bool poll();

    bool isMeasuring() const noexcept { return worker.joinable(); }

    /** Master minus original, in dB; none before the first measurement.
        0 dB when either is silent. */
    std::optional<double> gainDb() const noexcept { return gain; }
    std::optional<double> masterLufs() const noexcept { return master; }

private:
    void finish();

    ProcessorFactory makeProcessor;
    std::unique_ptr<InProcessSource> source;
    std::unique_ptr<render::HostedPlugin> plugin;
    std::thread worker;
    std::atomic<bool> cancelled { false }, done { false };
    double originalLufs = 0.0;
    std::atomic<double> measured { 0.0 };
    std::optional<double> gain, master;
};
} // namespace velvet::desk
