#include "album/AlbumMaster.h"
#include "common/LargeBuffer.h"
#include "common/RenderError.h"
#include "delivery/OutputFile.h"
#include "hosting/MessageThread.h"
#include "hosting/PluginPass.h"
#include "hosting/PluginState.h"
#include "input/InputFile.h"
#include "measure/FullScaleRuns.h"
#include "measure/GainReductionMeter.h"
#include "measure/LongTermSpectrum.h"
#include "search/LoudnessSearch.h"

#include "plugin/ParameterTable.h"

#include <cmath>
#include <thread>

namespace velvet::render
{
namespace
{
    juce::String describeFormat (const juce::File& file, const juce::AudioFormatReader& reader)
    {
        return file.getFileName() + " " + juce::String (juce::roundToInt (reader.sampleRate)) + " Hz "
             + (reader.numChannels == 1 ? "mono" : "stereo");
    }

    std::string gainText (double db) { return juce::String (db, 1).toStdString(); }
}

AlbumMaster::AlbumMaster (const std::vector<RenderJob>& j, const RenderContext& c, bool g)
    : jobs (j), context (c), gapless (g), setup (c.setup)
{
}

void AlbumMaster::run()
{
    openAll();
    readAll();

    if (context.delivery.targetLufs)
        startLimiterAtZero();

    findLatency();
    measureInputs();

    auto outputs = context.delivery.targetLufs ? searchTarget() : renderForCeiling();

    if (context.delivery.gainReduction && (limiterOn || context.delivery.targetLufs))
        measureGainReduction (outputs, thresholdInForce());

    writeAll (outputs);
    measureOutputs (outputs);
    outputs.clear();
    fillReports();
    progressValue.store (1.0);
}

void AlbumMaster::openAll()
{
    for (const auto& job : jobs)
        readers.push_back (openInputFile (job.input));

    const auto& first = *readers.front();
    juce::StringArray formats;
    bool differ = false;

    for (size_t i = 0; i < readers.size(); ++i)
    {
        differ = differ || readers[i]->sampleRate != first.sampleRate || readers[i]->numChannels != first.numChannels;
        formats.add (describeFormat (jobs[i].input, *readers[i]));
    }

    if (differ)
        throw RenderError ("the album's files differ in sample rate or channels (" + formats.joinIntoString (", ").toStdString()
                           + "); an album needs one rate and one channel layout; nothing written");

    sampleRate = first.sampleRate;
    channels = (int) first.numChannels;
}

void AlbumMaster::readAll()
{
    juce::int64 total = 0;

    for (size_t i = 0; i < readers.size(); ++i)
    {
        total += readers[i]->lengthInSamples;

        if (total > std::numeric_limits<int>::max() - 65536)
            throw RenderError ("the album is too long to render in one piece");

        auto audio = makeLargeBuffer (channels, (int) readers[i]->lengthInSamples);
        readInputBlock (*readers[i], jobs[i].input, audio, audio.getNumSamples(), 0);
        inputs.push_back (std::move (audio));
    }
}

void AlbumMaster::startLimiterAtZero()
{
    // The search starts with the limiter on at 0 dB; every other setting
    // stays as the user gave it.
    setup.settings.push_back (parseParameterSetting (juce::String (ids::limiterEnabled) + "=on"));
    setup.settings.push_back (parseParameterSetting (juce::String (ids::limiterThreshold) + "=0"));
}

void AlbumMaster::findLatency()
{
    auto instance = makeInstance (std::nullopt);
    const auto state = instance->stateBlob();
    limiterOn = storedValue (state, ids::limiterEnabled, 0.0) >= 0.5;
    thresholdDb = storedValue (state, ids::limiterThreshold, limiterThresholdSpec.defaultValue);
    releaseSetting = storedValue (state, ids::limiterRelease, limiterReleaseSpec.defaultValue);
    std::this_thread::sleep_for (std::chrono::milliseconds (150));
    latency = onMessageThread ([&] { return instance->latencySamples(); });
    release (instance);
}

void AlbumMaster::measureInputs()
{
    trackReports.resize (jobs.size());

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        // Timelines only for the pictures; they cost as much as the rest.
        trackReports[i].inputLevels = measureAudio (inputs[i], sampleRate, jobs[i].report != juce::File() ? &trackReports[i].inputTimeline : nullptr);

        if (jobs[i].report != juce::File())
            trackReports[i].inputSpectrumDb = longTermSpectrumDb (inputs[i], sampleRate);
    }

    album.input = measureAlbum (inputs, {});
}

AlbumMaster::Tracks AlbumMaster::searchTarget()
{
    if (! std::isfinite (album.input.loudnessLufs))
        throw RenderError ("the album is silent (all of it below the -70 LUFS gate); --target-lufs cannot be met");

    const DeliveryGoal goal { *context.delivery.targetLufs, context.delivery.ceilingDbtp };
    Tracks outputs;
    int latestThreshold = 0;
    expectedRenders = 4;

    // Only the latest trial's renders are kept: an album's are large.
    const auto found = searchThreshold (goal, [&] (int hundredths)
    {
        outputs.clear();
        outputs = renderAll (hundredths);
        latestThreshold = hundredths;
        const auto figures = measureAlbum (outputs, { goal.ceilingDbtp.has_value(), false });
        return Trial { hundredths, figures.loudnessLufs, figures.truePeakDb };
    });

    if (! found.met && ! context.delivery.bestEffort)
        throw RenderError ("album: " + gainText (goal.targetLufs) + " LUFS is out of reach: the loudest album the limiter gives"
                           + (goal.ceilingDbtp ? " under the " + gainText (*goal.ceilingDbtp) + " dBTP ceiling" : std::string())
                           + " is " + gainText (goal.targetLufs - found.shortfallLu)
                           + " LUFS" + outOfReachAdvice (goal, found, releaseSetting >= slowestLimiterRelease, [&]
                           {
                               // Tried, not done: nothing is written.
                               setup.settings.push_back (parseParameterSetting (juce::String (ids::limiterRelease) + "="
                                                                                + juce::String (slowestLimiterRelease)));
                               return searchThreshold (goal, [&] (int hundredths)
                               {
                                   outputs = renderAll (hundredths);
                                   const auto figures = measureAlbum (outputs, { goal.ceilingDbtp.has_value(), false });
                                   return Trial { hundredths, figures.loudnessLufs, figures.truePeakDb };
                               }, { found.chosen.thresholdHundredths });
                           })
                           + "; --best-effort writes the closest; nothing written");

    chosenHundredths = found.chosen.thresholdHundredths;
    trimDb = deliveryTrimDb (found.chosen, goal);
    renders = found.renders;

    // A best effort may fall back on an earlier trial: rendered again.
    if (chosenHundredths != latestThreshold)
    {
        outputs.clear();
        outputs = renderAll (chosenHundredths);
    }

    return outputs;
}

AlbumMaster::Tracks AlbumMaster::renderForCeiling()
{
    auto outputs = renderAll (std::nullopt);

    if (context.delivery.ceilingDbtp)
    {
        const auto figures = measureAlbum (outputs, { true, false });
        trimDb = ceilingTrimDb ({ 0, figures.loudnessLufs, figures.truePeakDb }, context.delivery.ceilingDbtp);
    }

    return outputs;
}

/** The reference renders with the limiter off; see GainReductionMeter. */
void AlbumMaster::measureGainReduction (const Tracks& limited, double threshold)
{
    ++expectedRenders;
    const auto reference = renderAll (std::nullopt, true);

    for (size_t i = 0; i < limited.size(); ++i)
    {
        auto measured = velvet::render::measureGainReduction (limited[i], reference[i], threshold, timelineHopFrames (sampleRate));
        trackReports[i].gainReductionDb = std::move (measured.perHopDb);
        trackReports[i].maxGainReductionDb = measured.maxDb;
        trackReports[i].gainReductionMeasured = true;
    }
}

/** Trims, writes and leaves in `outputs` what the files hold. */
void AlbumMaster::writeAll (Tracks& outputs)
{
    // All files are finished before the first is renamed into place.
    std::vector<std::unique_ptr<OutputFile>> files;
    const auto gain = juce::Decibels::decibelsToGain ((float) trimDb, -1000.0f);
    juce::int64 streamFrame = 0;   // a gapless track's dither runs on from the one before

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        files.push_back (std::make_unique<OutputFile> (jobs[i].output, sampleRate, channels, context.bits, context.delivery.dither,
                                                       gapless ? streamFrame : 0));
        streamFrame += outputs[i].getNumSamples();
        auto& output = outputs[i];
        if (trimDb != 0.0)
            output.applyGain (gain);

        for (int start = 0; start < output.getNumSamples(); start += 65536)
            files.back()->writeAndKeepAsWritten (output, start, juce::jmin (65536, output.getNumSamples() - start));
    }

    for (size_t i = 0; i < files.size(); ++i)
    {
        files[i]->commit();
        trackReports[i].samplesOverFullScale = files[i]->clippedSamples();
    }
}

/** The files as written: the samples a reader gets back. */
void AlbumMaster::measureOutputs (const Tracks& written)
{
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        trackReports[i].outputLevels = measureAudio (written[i], sampleRate, jobs[i].report != juce::File() ? &trackReports[i].outputTimeline : nullptr);
        if (context.delivery.ceilingDbtp)
            trackReports[i].outputReconstructedPeakDb = reconstructedPeakDb (written[i]);

        if (jobs[i].report != juce::File())
            trackReports[i].outputSpectrumDb = longTermSpectrumDb (written[i], sampleRate);
    }

    album.output = measureAlbum (written, {});
}

void AlbumMaster::fillReports()
{
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        auto& r = trackReports[i];
        r.input = jobs[i].input;
        r.output = jobs[i].output;
        r.sampleRate = sampleRate;
        r.channels = channels;
        r.frames = inputs[i].getNumSamples();
        r.inputBits = (int) readers[i]->bitsPerSample;
        r.inputFloat = readers[i]->usesFloatingPointData;
        r.inputClipping = findFullScaleRuns (inputs[i], r.inputBits, r.inputFloat);
        r.latencySamples = latency;
        r.bits = context.bits;
        r.dithered = context.delivery.dither && context.bits != 32;
        r.limiterOn = limiterOn || context.delivery.targetLufs.has_value();
        r.thresholdDb = thresholdInForce();
        r.targetLufs = context.delivery.targetLufs;
        r.ceilingDbtp = context.delivery.ceilingDbtp;
        r.ceilingMode = context.delivery.ceilingMode;
        r.renders = renders;
        r.trimDb = trimDb;
        r.albumOutputLufs = album.output.loudnessLufs;
    }
}

double AlbumMaster::thresholdInForce() const
{
    return context.delivery.targetLufs ? chosenHundredths / 100.0 : thresholdDb;
}

std::unique_ptr<HostedPlugin> AlbumMaster::makeInstance (std::optional<int> hundredths, bool limiterOff)
{
    auto s = setup;
    if (limiterOff)
        s.settings.push_back (parseParameterSetting (juce::String (ids::limiterEnabled) + "=off"));
    if (hundredths)
        s.settings.push_back (parseParameterSetting (juce::String (ids::limiterThreshold) + "="
                                                     + juce::String ((double) *hundredths / 100.0, 2)));

    return onMessageThread ([&] { return std::make_unique<HostedPlugin> (context.plugin, s, sampleRate, channels, context.blockSize); });
}

void AlbumMaster::release (std::unique_ptr<HostedPlugin>& instance)
{
    onMessageThread ([&] { instance.reset(); });
}

juce::AudioBuffer<float> AlbumMaster::joined (const Tracks& parts) const
{
    int total = 0;
    for (const auto& p : parts)
        total += p.getNumSamples();

    auto whole = makeLargeBuffer (channels, total);
    int at = 0;
    for (const auto& p : parts)
    {
        for (int ch = 0; ch < channels; ++ch)
            whole.copyFrom (ch, at, p, ch, 0, p.getNumSamples());
        at += p.getNumSamples();
    }

    return whole;
}

juce::AudioBuffer<float> AlbumMaster::renderOne (const juce::AudioBuffer<float>& input, std::optional<int> hundredths, bool limiterOff)
{
    auto instance = makeInstance (hundredths, limiterOff);

    try
    {
        const auto what = jobs.size() == 1 || gapless ? juce::String ("album") : juce::String ("album track");
        auto output = renderThrough (*instance, input, latency, context.blockSize, context.cancelled,
                                     [this, &input] (double f) { setProgress ((double) input.getNumSamples() * f); }, what);
        release (instance);
        framesDone += input.getNumSamples();
        return output;
    }
    catch (...)
    {
        release (instance);
        throw;
    }
}

/** Every track through the plug-in: one instance per track, or one for the
    joined stream, cut again at the tracks' boundaries. */
AlbumMaster::Tracks AlbumMaster::renderAll (std::optional<int> hundredths, bool limiterOff)
{
    Tracks outputs;

    if (gapless)
    {
        if (joinedInput.getNumSamples() == 0)
            joinedInput = joined (inputs);

        auto whole = renderOne (joinedInput, hundredths, limiterOff);
        if (! limiterOff)
            limitToCeilingIfAsked (whole);   // the stream as one, across the boundaries
        int at = 0;

        for (const auto& input : inputs)
        {
            auto part = makeLargeBuffer (channels, input.getNumSamples());
            for (int ch = 0; ch < channels; ++ch)
                part.copyFrom (ch, 0, whole, ch, at, input.getNumSamples());
            at += input.getNumSamples();
            outputs.push_back (std::move (part));
        }
    }
    else
    {
        for (const auto& input : inputs)
        {
            outputs.push_back (renderOne (input, hundredths, limiterOff));
            if (! limiterOff)
                limitToCeilingIfAsked (outputs.back());
        }
    }

    ++rendersDone;
    framesDone = 0;
    return outputs;
}

void AlbumMaster::limitToCeilingIfAsked (juce::AudioBuffer<float>& render) const
{
    if (context.delivery.ceilingDbtp && context.delivery.ceilingMode == CeilingMode::limit)
        limitToCeiling (render, sampleRate, *context.delivery.ceilingDbtp);
}

/** The album as one programme: a gapless album measured as the stream it
    is, separate tracks with their blocks gated together. In trim mode with
    a ceiling, the true peak is the stricter of BS.1770's and the
    converter's reconstruction of each track (in limit mode the limiter has
    held the reconstruction under the ceiling already). */
LevelFigures AlbumMaster::measureAlbum (const Tracks& tracks, MeterParts parts) const
{
    auto figures = measureAlbumLevels (tracks, parts);

    if (parts.truePeak && context.delivery.ceilingDbtp && context.delivery.ceilingMode == CeilingMode::trim)
        for (const auto& t : tracks)
            figures.truePeakDb = ceilingPeakDb (figures.truePeakDb, reconstructedPeakDb (t));

    return figures;
}

LevelFigures AlbumMaster::measureAlbumLevels (const Tracks& tracks, MeterParts parts) const
{
    if (gapless)
        return measureAudio (joined (tracks), sampleRate, nullptr, parts);

    std::vector<std::unique_ptr<LoudnessMeter>> meters;
    std::vector<const std::vector<double>*> blocks;
    LevelFigures whole { -INFINITY, -INFINITY, 0.0, 0.0 };

    for (const auto& t : tracks)
    {
        meters.push_back (std::make_unique<LoudnessMeter> (channels, sampleRate, MeterParts { parts.truePeak, parts.range, false }));
        meters.back()->add (t, 0, t.getNumSamples());
        const auto f = meters.back()->figures();
        whole.samplePeakDb = juce::jmax (whole.samplePeakDb, f.samplePeakDb);
        whole.truePeakDb = juce::jmax (whole.truePeakDb, f.truePeakDb);
        blocks.push_back (&meters.back()->blockEnergies());
    }

    whole.loudnessLufs = combinedLoudnessLufs (blocks);
    if (parts.range)
        whole.loudnessRangeLu = measureAudio (joined (tracks), sampleRate, nullptr, { false, true }).loudnessRangeLu;
    return whole;
}

void AlbumMaster::setProgress (double framesInRender)
{
    const auto perRender = [this]
    {
        double total = 0.0;
        for (const auto& input : inputs)
            total += input.getNumSamples();
        return juce::jmax (1.0, total);
    }();

    const auto whole = (rendersDone + (framesDone + framesInRender) / perRender) / (double) juce::jmax (expectedRenders, rendersDone + 1);
    progressValue.store (0.95 * juce::jmin (1.0, whole));
}
} // namespace velvet::render
