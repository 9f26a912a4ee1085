#pragma once

#include "plugin/desk/LoadedTrack.h"

#include <mutex>
#include <optional>
#include <thread>

namespace velvet::desk
{
/** Opens tracks on a thread of its own, so that decoding a long file never
    holds up the panel or the audio. A newer request cancels an older one.
    Message thread. */
class TrackLoader
{
public:
    struct Result
    {
        juce::File file;
        std::unique_ptr<LoadedTrack> track;   ///< null when refused
        juce::String refusal;                  ///< the strip's line when refused
    };

    ~TrackLoader();

    void start (const juce::File& file);

    /** The finished load, if any. */
    std::optional<Result> take();

    bool isBusy() const;

    /** Loads on the calling thread, for callers that wait anyway. */
    static Result loadNow (const juce::File& file, const std::atomic<bool>& cancelled);

private:
    void stop();

    std::thread worker;
    std::atomic<bool> cancelled { false };
    mutable std::mutex lock;   // guards `finished` between the worker and the message thread
    std::optional<Result> finished;
    bool busy = false;
};
} // namespace velvet::desk
