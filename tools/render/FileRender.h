#pragma once

#include "HostedPlugin.h"
#include "LoudnessMeter.h"
#include "LoudnessSearch.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <map>
#include <memory>
#include <optional>

namespace velvet::render
{
/** One input file, where its master goes and, if asked, its report picture. */
struct RenderJob
{
    juce::File input, output, report;
};

/** What a render produced, for the summary and the report picture. */
struct RenderReport
{
    juce::File input, output;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 frames = 0;
    int latencySamples = 0;
    int bits = 24;
    bool dithered = false;
    LevelFigures inputLevels, outputLevels;   ///< output measured on the file as written
    bool limiterOn = false;
    double thresholdDb = 0.0;                 ///< the limiter threshold in force
    bool gainReductionMeasured = false;       ///< the reference render ran (--gain-reduction, --report)
    double maxGainReductionDb = 0.0;
    juce::int64 samplesOverFullScale = 0;     ///< clipped in an integer file

    std::optional<double> targetLufs, ceilingDbtp;
    std::optional<double> albumOutputLufs;    ///< a track of an album: the album's loudness, which the target is for
    int renders = 1;                          ///< renders through the plug-in, the reference for the meter aside
    double trimDb = 0.0;                      ///< the constant gain after the plug-in

    LevelTimeline inputTimeline, outputTimeline;
    std::vector<float> inputSpectrumDb, outputSpectrumDb;   ///< third-octave bands, for the report picture only
    std::vector<float> gainReductionDb;       ///< per timeline hop; empty with the limiter off
};

/** How the masters are delivered: the loudness target, the true-peak
    ceiling and the dither of integer files. */
struct DeliveryOptions
{
    std::optional<double> targetLufs, ceilingDbtp;
    bool bestEffort = false;   ///< write the closest result when the target is out of reach
    bool dither = true;
    bool gainReduction = false;   ///< measure the limiter's gain reduction (a second render, beside the first)
};

/** What every render of a run shares. */
struct RenderContext
{
    const PluginBundle& bundle;
    const PluginSetup& setup;
    int blockSize = 512;
    int bits = 24;
    const std::atomic<bool>& cancelled;
    DeliveryOptions delivery {};
};

/** Renders one file through the hosted plug-in with its latency removed:
    the input is followed by as many zeros as the plug-in delays, the first
    `latency` output samples are dropped, and the output has the input's
    length, aligned sample for sample. With a loudness target it searches the
    limiter threshold over whole renders of the decoded input, for a long
    input placed by the predictions of an excerpt (LoudnessSketch); with a
    ceiling it trims the result by one constant gain. The input and the
    renders are held in memory. Work that does not depend on a render runs
    beside it on its own thread: the input's measurement, the reference
    render for the gain reduction, the search's opening guesses.

    Construct on the controller thread (instances are made on the message
    thread), call waitForLatency() there, run() on a render thread, and
    destroy it on the controller thread again. */
class FileRender
{
public:
    /** Opens the input and prepares the plug-in. Throws RenderError. */
    FileRender (const RenderJob& job, const RenderContext& context);
    ~FileRender();

    /** Lets the message loop deliver the plug-in's latency, then reads it.
        Not on the message thread. Throws RenderError. */
    void waitForLatency();

    /** Renders, writes, renames into place and measures. Throws RenderError. */
    void run();

    /** 0..1, readable from any thread while run() works. */
    double progress() const noexcept { return progressValue.load (std::memory_order_relaxed); }

    const RenderReport& report() const noexcept { return result; }

private:
    juce::AudioBuffer<float> readInput();
    std::unique_ptr<HostedPlugin> makeInstance (const PluginSetup& setup);
    juce::AudioBuffer<float> renderWith (HostedPlugin& instance, const juce::AudioBuffer<float>& input);
    juce::AudioBuffer<float> renderAtThreshold (int hundredths, const juce::AudioBuffer<float>& input, bool whole = true);
    juce::AudioBuffer<float> searchLoudness (const juce::AudioBuffer<float>& input, std::vector<double> inputBlocks);
    std::vector<int> openingTrials (const juce::AudioBuffer<float>& input, std::vector<double> inputBlocks);
    std::vector<int> predictedTrials (const juce::AudioBuffer<float>& input, std::vector<double> inputBlocks);
    int firstGuess() const;
    LevelTimeline* timelineFor (LevelTimeline& timeline) const;
    void measureGainReduction (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& limited);
    void checkTargetPossible() const;
    void measureWritten (const juce::AudioBuffer<float>& written);
    void setProgress (double fraction);

    RenderJob job;
    const RenderContext& context;
    std::unique_ptr<juce::AudioFormatReader> reader;
    PluginSetup setup;
    std::unique_ptr<HostedPlugin> plugin, unlimited;
    int expectedRenders = 1;
    std::atomic<int> rendersDone { 0 };
    RenderReport result;
    std::atomic<double> progressValue { 0.0 };
};
} // namespace velvet::render
