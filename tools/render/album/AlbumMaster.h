#pragma once

#include "album/AlbumFigures.h"
#include "hosting/HostedPlugin.h"
#include "pipeline/RenderContext.h"
#include "report/RenderReport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace velvet::render
{
/** The work of one album: reads every track, renders them with one setting
    (one limiter threshold and one trim for the album's loudness as a whole,
    with a target), writes the masters and measures them. A gapless album
    goes through one instance as one stream, cut again at the tracks'
    boundaries. Every input is opened and checked before anything is
    rendered, and every output is finished before any is renamed into place.

    run() on a worker thread (not the message thread), while the controller
    reads progress(); the results after run() returns. */
class AlbumMaster
{
public:
    AlbumMaster (const std::vector<RenderJob>& jobs, const RenderContext& context, bool gapless);

    /** The whole album, step by step. Throws RenderError. */
    void run();

    /** 0..1, readable from any thread while run() works. */
    double progress() const noexcept { return progressValue.load(); }

    const std::vector<RenderReport>& reports() const noexcept { return trackReports; }
    const AlbumFigures& figures() const noexcept { return album; }

private:
    using Tracks = std::vector<juce::AudioBuffer<float>>;

    // The steps of run(), in order.
    void openAll();
    void readAll();
    void startLimiterAtZero();
    void findLatency();
    void measureInputs();
    Tracks searchTarget();
    Tracks renderForCeiling();
    void measureGainReduction (const Tracks& limited, double threshold);
    void writeAll (Tracks& outputs);
    void measureOutputs (const Tracks& written);
    void fillReports();

    // What the steps share.
    std::unique_ptr<HostedPlugin> makeInstance (std::optional<int> hundredths, bool limiterOff = false);
    void release (std::unique_ptr<HostedPlugin>& instance);
    juce::AudioBuffer<float> joined (const Tracks& parts) const;
    juce::AudioBuffer<float> renderOne (const juce::AudioBuffer<float>& input, std::optional<int> hundredths, bool limiterOff);
    Tracks renderAll (std::optional<int> hundredths, bool limiterOff = false);
    LevelFigures measureAlbum (const Tracks& tracks, MeterParts parts) const;
    LevelFigures measureAlbumLevels (const Tracks& tracks, MeterParts parts) const;
    /** The ceiling's limit stage on a render, in limit mode. */
    void limitToCeilingIfAsked (juce::AudioBuffer<float>& render) const;
    double thresholdInForce() const;
    void setProgress (double framesInRender);

    const std::vector<RenderJob>& jobs;
    const RenderContext& context;
    bool gapless;
    PluginSetup setup;
    std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
    Tracks inputs;
    juce::AudioBuffer<float> joinedInput;   ///< a gapless album's inputs end to end
    double sampleRate = 0.0;
    int channels = 0, latency = 0;
    bool limiterOn = false;
    double thresholdDb = 0.0;               ///< the setting's own threshold, without a target
    double releaseSetting = 0.0;            ///< the limiter release control as set up
    int chosenHundredths = 0;               ///< the threshold the search chose, with a target
    double trimDb = 0.0;
    int renders = 1;
    int expectedRenders = 1, rendersDone = 0;
    double framesDone = 0.0;

    std::vector<RenderReport> trackReports;
    AlbumFigures album;
    std::atomic<double> progressValue { 0.0 };
};
} // namespace velvet::render
