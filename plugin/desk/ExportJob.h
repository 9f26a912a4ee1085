#pragma once

#include "plugin/desk/InProcessPlugin.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace velvet::desk
{
/** The renderer's delivery choices, as the Export dialog offers them. */
struct ExportChoices
{
    std::optional<double> targetLufs;   ///< none: the loudness the setting gives
    std::optional<double> ceilingDbtp;  ///< true-peak ceiling; with a target, -1 dBTP unless set
    int bits = 24;                      ///< 16, 24, or 32 for float
    bool reportPicture = false;         ///< a report picture beside the master (.png)
};

/** Masters a whole track to a file offline, through the renderer's own
    pipeline (FileRender: the same plug-in pass, loudness search, ceiling
    trim, dither and file writing as velvet-render) with the desk's processor
    in place of the bundle, on a thread of its own so the panel and the
    playback carry on. The master goes to a hidden temporary file and is
    renamed into place only when whole: a cancelled or failed export leaves
    nothing. Message thread, which must keep dispatching while it runs. */
class ExportJob
{
public:
    struct Outcome
    {
        bool written = false;
        juce::String summary;   ///< the renderer's summary, or why it failed
        juce::File output, report;
    };

    explicit ExportJob (InProcessSource::Factory makeProcessor);
    ~ExportJob();

    /** Starts mastering `input` into `output` (its format by its extension:
        .wav, .aif/.aiff, .flac) with the processor state `state`. Returns
        the refusal, empty when started: the output or its picture would
        overwrite the input (the same file, by identity), or a job is running. */
    juce::String start (const juce::File& input, const juce::File& output, const ExportChoices& choices,
                        const juce::MemoryBlock& state);

    void cancel();
    bool isRunning() const noexcept { return running.load(); }
    /** 0..1 while it runs. */
    double progress() const noexcept { return fraction.load(); }

    /** The finished export's outcome, once. */
    std::optional<Outcome> take();

    /** Where the report picture of `output` goes. */
    static juce::File reportFileFor (const juce::File& output);

private:
    void run (juce::File input, juce::File output, ExportChoices choices, juce::MemoryBlock state);
    void join();

    InProcessSource::Factory makeProcessor;
    std::thread worker;
    std::atomic<bool> running { false }, cancelled { false };
    std::atomic<double> fraction { 0.0 };
    std::mutex lock;   // guards `finished` between the worker and the message thread
    std::optional<Outcome> finished;
};
} // namespace velvet::desk
