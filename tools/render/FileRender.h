#pragma once

#include "HostedPlugin.h"
#include "LoudnessMeter.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <memory>

namespace velvet::render
{
/** One input file and where its master goes. */
struct RenderJob
{
    juce::File input, output;
};

/** What a render produced, for the summary. */
struct RenderReport
{
    juce::File input, output;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 frames = 0;
    int latencySamples = 0;
    int bits = 24;
    LevelFigures inputLevels, outputLevels;   ///< output measured on the file as written
    bool limiterOn = false;
    double maxGainReductionDb = 0.0;
    juce::int64 samplesOverFullScale = 0;     ///< clipped in an integer file
};

/** What every render of a run shares. */
struct RenderContext
{
    const PluginBundle& bundle;
    const PluginSetup& setup;
    int blockSize = 512;
    int bits = 24;
    const std::atomic<bool>& cancelled;
};

/** Renders one file through the hosted plug-in with its latency removed:
    the input is followed by as many zeros as the plug-in delays, the first
    `latency` output samples are dropped, and the output has the input's
    length, aligned sample for sample.

    Construct on the controller thread (instances are made on the message
    thread), call waitForLatency() there, run() on a render thread, and
    destroy it on the controller thread again. */
class FileRender
{
public:
    /** Opens the input and the temporary output and prepares the plug-in. Throws RenderError. */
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
    void measureWrittenFile();

    RenderJob job;
    const RenderContext& context;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<HostedPlugin> plugin, unlimited;
    double thresholdDb = 0.0;
    RenderReport result;
    std::atomic<double> progressValue { 0.0 };
};
} // namespace velvet::render
