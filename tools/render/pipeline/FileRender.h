#pragma once

#include "hosting/HostedPlugin.h"
#include "pipeline/RenderContext.h"
#include "report/RenderReport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <memory>
#include <vector>

namespace velvet::render
{
/** Renders one file through the hosted plug-in with its latency removed:
    the input is followed by as many zeros as the plug-in delays, the first
    `latency` output samples are dropped, and the output has the input's
    length, aligned sample for sample. With a loudness target it searches the
    limiter threshold over whole renders of the decoded input, for a long
    input placed by the predictions of an excerpt (LoudnessSketch); with a
    ceiling it limits every render's true peaks to it (limit mode) or trims
    the result by one constant gain (trim mode), and the search weighs the
    renders as delivered. The input and the
    renders are held in memory. Work that does not depend on a render runs
    beside it on its own thread: the input's measurement, the reference
    render for the gain reduction, the search's opening guesses.

    The pipeline, in run()'s order: the plug-in pass (hosting/), the
    measurements (measure/), the loudness search (search/), the delivery of
    the file (delivery/) and its report picture (report/).

    Any program can render with it, not only velvet-render: give a
    RenderContext a PluginSource (PluginBundle hosts the built VST3; a
    program that owns the processor makes its own instances), a PluginSetup
    and the DeliveryOptions, then per file construct a FileRender, call
    waitForLatency() and run(), and read report().

    Construct on the controller thread (instances are made on the message
    thread), call waitForLatency() there, run() on a render thread, and
    destroy it on the controller thread again. The controller is not the
    message thread: the message thread keeps dispatching meanwhile. */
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
    bool limitsToCeiling() const;
    bool trimMeasuresReconstruction() const;
    /** A master render after the ceiling's limit stage, in limit mode. */
    juce::AudioBuffer<float> delivered (juce::AudioBuffer<float> render) const;
    /** The plug-in's render at a limiter threshold, through the ceiling's
        limit stage unless `deliver` is false (a render that may never be
        measured: the stage follows when it is). */
    juce::AudioBuffer<float> renderAtThreshold (int hundredths, const juce::AudioBuffer<float>& input, bool whole = true,
                                                bool deliver = true);
    juce::AudioBuffer<float> searchLoudness (const juce::AudioBuffer<float>& input, std::vector<double> inputBlocks);
    std::vector<int> openingTrials (const juce::AudioBuffer<float>& input, std::vector<double> inputBlocks);
    std::vector<int> predictedTrials (const juce::AudioBuffer<float>& input, std::vector<double> inputBlocks);
    int firstGuess() const;
    LevelTimeline* timelineFor (LevelTimeline& timeline) const;
    void measureGainReduction (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& limited);
    void checkTargetPossible() const;
    void measureWritten (const juce::AudioBuffer<float>& written);
    void setProgress (double fraction);
    double rendersShare() const;
    void reachProgress (double value);

    RenderJob job;
    const RenderContext& context;
    std::unique_ptr<juce::AudioFormatReader> reader;
    PluginSetup setup;
    std::unique_ptr<HostedPlugin> plugin, unlimited;
    double releaseSetting = 0.0;   ///< the limiter release control as set up
    int expectedRenders = 1;
    std::atomic<int> rendersDone { 0 };
    RenderReport result;
    std::atomic<double> progressValue { 0.0 };
};
} // namespace velvet::render
