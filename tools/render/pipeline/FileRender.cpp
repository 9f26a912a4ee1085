#include "pipeline/FileRender.h"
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
#include "report/ReportPicture.h"
#include "search/LoudnessSketch.h"

#include "plugin/ParameterTable.h"

#include <cmath>
#include <future>
#include <map>
#include <thread>

namespace velvet::render
{
namespace
{
    ParameterSetting setting (const char* id, const juce::String& value)
    {
        return parseParameterSetting (juce::String (id) + "=" + value);
    }

    juce::String thresholdText (int hundredths)
    {
        return juce::String ((double) hundredths / 100.0, 2);
    }

    /** The loudness and true peak of a render, as the search weighs it: the
        peak the ceiling is judged by when `reconstructed`, else BS.1770's. */
    Trial measureTrial (int hundredths, const juce::AudioBuffer<float>& audio, double sampleRate, MeterParts parts, bool reconstructed)
    {
        const auto figures = measureAudio (audio, sampleRate, nullptr, parts);
        const auto peak = reconstructed ? ceilingPeakDb (figures.truePeakDb, reconstructedPeakDb (audio)) : figures.truePeakDb;
        return { hundredths, figures.loudnessLufs, peak };
    }

    std::string gainText (double db)
    {
        return juce::String (db, 1).toStdString();
    }
}

FileRender::FileRender (const RenderJob& j, const RenderContext& c)
    : job (j), context (c), reader (openInputFile (j.input)), setup (c.setup)
{
    result.input = job.input;
    result.output = job.output;
    result.sampleRate = reader->sampleRate;
    result.channels = (int) reader->numChannels;
    result.frames = reader->lengthInSamples;
    result.inputBits = (int) reader->bitsPerSample;
    result.inputFloat = reader->usesFloatingPointData;
    result.bits = context.bits;
    result.dithered = context.delivery.dither && context.bits != 32;
    result.targetLufs = context.delivery.targetLufs;
    result.ceilingDbtp = context.delivery.ceilingDbtp;
    result.ceilingMode = context.delivery.ceilingMode;

    // Fail on an impossible output before any plug-in work.
    checkBitDepth (*formatForOutput (job.output), context.bits, job.output);

    if (result.targetLufs)
    {
        // The search starts with the limiter on at 0 dB; every other
        // setting stays as the user gave it.
        setup.settings.push_back (setting (ids::limiterEnabled, "on"));
        setup.settings.push_back (setting (ids::limiterThreshold, "0"));
        expectedRenders = 4;
    }

    onMessageThread ([this]
    {
        plugin = makeInstance (setup);

        const auto state = plugin->stateBlob();
        result.limiterOn = storedValue (state, ids::limiterEnabled, 0.0) >= 0.5;
        result.thresholdDb = storedValue (state, ids::limiterThreshold, limiterThresholdSpec.defaultValue);
        releaseSetting = storedValue (state, ids::limiterRelease, limiterReleaseSpec.defaultValue);

        if (result.limiterOn && context.delivery.gainReduction)
        {
            auto withoutLimiter = setup;
            withoutLimiter.settings.push_back (setting (ids::limiterEnabled, "off"));
            unlimited = makeInstance (withoutLimiter);
        }
    });
}

FileRender::~FileRender()
{
    try
    {
        onMessageThread ([this] { plugin.reset(); unlimited.reset(); });
    }
    catch (...)
    {
    }
}

std::unique_ptr<HostedPlugin> FileRender::makeInstance (const PluginSetup& s)
{
    return onMessageThread ([&]
    {
        return std::make_unique<HostedPlugin> (context.plugin, s, result.sampleRate, result.channels, context.blockSize);
    });
}

void FileRender::waitForLatency()
{
    // The plug-in sets its latency while it is prepared; the host hears of it
    // through messages that the main thread's loop dispatches meanwhile.
    std::this_thread::sleep_for (std::chrono::milliseconds (150));

    const auto latencies = onMessageThread ([this]
    {
        return std::make_pair (plugin->latencySamples(), unlimited != nullptr ? unlimited->latencySamples() : -1);
    });

    if (latencies.second >= 0 && latencies.second != latencies.first)
        throw RenderError ("the plug-in reports a different latency with the limiter off ("
                           + std::to_string (latencies.second) + " vs " + std::to_string (latencies.first)
                           + " samples); the gain reduction cannot be measured");

    result.latencySamples = latencies.first;
}

void FileRender::setProgress (double fraction)
{
    // Renders run side by side; the bar follows the one furthest along.
    const int done = rendersDone.load();
    const auto whole = (done + juce::jlimit (0.0, 1.0, fraction)) / (double) juce::jmax (expectedRenders, done + 1);
    reachProgress (rendersShare() * juce::jmin (1.0, whole));
}

double FileRender::rendersShare() const
{
    // What follows the renders: writing and measuring the file, and with a
    // report its measurements over time, its spectra and its picture, about
    // a tenth of the run (bench/render, a 21-minute file).
    return job.report != juce::File() ? 0.85 : 0.95;
}

void FileRender::reachProgress (double value)
{
    auto current = progressValue.load (std::memory_order_relaxed);

    while (value > current && ! progressValue.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

juce::AudioBuffer<float> FileRender::readInput()
{
    if (result.frames > std::numeric_limits<int>::max() - 65536)
        throw RenderError (job.input.getFullPathName().toStdString() + ": too long to render in one piece");

    auto audio = makeLargeBuffer (result.channels, (int) result.frames);

    readInputBlock (*reader, job.input, audio, audio.getNumSamples(), 0);

    return audio;
}

juce::AudioBuffer<float> FileRender::renderWith (HostedPlugin& instance, const juce::AudioBuffer<float>& input)
{
    auto output = renderThrough (instance, input, result.latencySamples, context.blockSize, context.cancelled,
                                 [this] (double f) { setProgress (f); }, job.input.getFullPathName());
    ++rendersDone;
    return output;
}

bool FileRender::limitsToCeiling() const
{
    return result.ceilingDbtp && result.ceilingMode == CeilingMode::limit;
}

bool FileRender::trimMeasuresReconstruction() const
{
    // In limit mode the limiter has held the reconstruction under the
    // ceiling already; BS.1770's figure may still ask for a trim.
    return result.ceilingDbtp && result.ceilingMode == CeilingMode::trim;
}

juce::AudioBuffer<float> FileRender::delivered (juce::AudioBuffer<float> render) const
{
    if (limitsToCeiling())
        limitToCeiling (render, result.sampleRate, *result.ceilingDbtp);
    return render;
}

juce::AudioBuffer<float> FileRender::renderAtThreshold (int hundredths, const juce::AudioBuffer<float>& input, bool whole, bool deliver)
{
    auto trialSetup = setup;
    trialSetup.settings.push_back (setting (ids::limiterThreshold, thresholdText (hundredths)));
    auto instance = makeInstance (trialSetup);

    // Instances are deleted on the message thread, also when the render fails.
    try
    {
        auto output = whole ? renderWith (*instance, input)
                            : renderThrough (*instance, input, result.latencySamples, context.blockSize, context.cancelled,
                                             [] (double) {}, job.input.getFullPathName());
        onMessageThread ([&] { instance.reset(); });
        if (! deliver)
            return output;   // moved, not copied: a conditional expression would copy it
        return delivered (std::move (output));
    }
    catch (...)
    {
        onMessageThread ([&] { instance.reset(); });
        throw;
    }
}

void FileRender::checkTargetPossible() const
{
    const auto path = job.input.getFullPathName().toStdString();

    if ((double) result.frames < 0.4 * result.sampleRate)
        throw RenderError (path + ": shorter than 0.4 s, too short for an integrated loudness; --target-lufs cannot be met");

    if (! std::isfinite (result.inputLevels.loudnessLufs))
        throw RenderError (path + ": silent (all of it below the -70 LUFS gate); --target-lufs cannot be met");
}

int FileRender::firstGuess() const
{
    // The plug-in's sections move the loudness by a few dB; a threshold's
    // make-up adds its depth, and the trim to the ceiling takes back at
    // least as much as the ceiling lies below full scale. The true-peak
    // limiter takes only the peaks above the ceiling down, not the whole.
    const auto missing = *result.targetLufs - result.inputLevels.loudnessLufs;
    const auto trim = result.ceilingDbtp && ! limitsToCeiling() ? juce::jmin (0.0, *result.ceilingDbtp) : 0.0;
    return (int) std::lround (juce::jlimit (-3000.0, 0.0, -100.0 * (missing - trim + 0.5)));
}

std::vector<int> FileRender::predictedTrials (const juce::AudioBuffer<float>& input, std::vector<double> inputBlocks)
{
    // Excerpts rendered side by side at each round's thresholds; see LoudnessSketch.
    const LoudnessSketch sketch (input, result.sampleRate, std::move (inputBlocks));
    const DeliveryGoal goal { *result.targetLufs, result.ceilingDbtp };

    return predictedOpening (goal, firstGuess(), [&] (const std::vector<int>& thresholds)
    {
        // A future of std::async waits for its work when destroyed, also
        // when this one throws.
        const auto predictAt = [&] (int t)
        {
            const auto render = renderAtThreshold (t, sketch.excerpt(), false);
            auto predicted = sketch.predict (t, render);
            // In trim mode the trim follows the stricter peak; the excerpt
            // holds the input's highest peaks.
            if (trimMeasuresReconstruction())
                predicted.truePeakDb = ceilingPeakDb (predicted.truePeakDb, reconstructedPeakDb (render));
            return predicted;
        };
        std::vector<std::future<Trial>> besides;
        for (size_t k = 1; k < thresholds.size(); ++k)
            besides.push_back (std::async (std::launch::async, predictAt, thresholds[k]));

        std::vector<Trial> trials { predictAt (thresholds.front()) };
        for (auto& b : besides)
            trials.push_back (b.get());

        return trials;
    });
}

std::vector<int> FileRender::openingTrials (const juce::AudioBuffer<float>& input, std::vector<double> inputBlocks)
{
    if (LoudnessSketch::worthwhile (result.frames, result.sampleRate))
        return predictedTrials (input, std::move (inputBlocks));

    // A short input: far below the target, two guesses 1.5 dB either side
    // of the first guess, rendered side by side, take the 0 dB trial's
    // place, so that the answer usually falls between them, where a
    // straight line finds it.
    if (*result.targetLufs - result.inputLevels.loudnessLufs < 2.0)
        return {};

    const auto centre = firstGuess();
    return { juce::jmin (-50, centre + 150), centre - 150 };
}

juce::AudioBuffer<float> FileRender::searchLoudness (const juce::AudioBuffer<float>& input, std::vector<double> inputBlocks)
{
    const DeliveryGoal goal { *result.targetLufs, result.ceilingDbtp };
    // In limit mode the limiter has taken BS.1770's true peak under the
    // ceiling already: the trials' sample peaks stand in for it.
    const MeterParts trialParts { result.ceilingDbtp.has_value() && ! limitsToCeiling(), false };
    std::map<int, juce::AudioBuffer<float>> renders;
    const auto opening = openingTrials (input, std::move (inputBlocks));
    std::vector<std::pair<int, std::future<juce::AudioBuffer<float>>>> besides;

    const auto render = [&] (int hundredths)
    {
        auto found = renders.find (hundredths);

        if (found == renders.end())
        {
            // The first opening trial starts the others beside it. Their
            // limit stage waits until they are measured: the search often
            // ends on the first.
            if (! opening.empty() && hundredths == opening.front() && besides.empty())
                for (size_t k = 1; k < opening.size(); ++k)
                    besides.emplace_back (opening[k], std::async (std::launch::async, [&, t = opening[k]] { return renderAtThreshold (t, input, true, false); }));

            const auto beside = std::find_if (besides.begin(), besides.end(), [&] (auto& b) { return b.first == hundredths && b.second.valid(); });

            if (beside != besides.end())
                renders[hundredths] = delivered (beside->second.get());
            else if (hundredths == 0)
                renders[0] = delivered (renderWith (*plugin, input));
            else
                renders[hundredths] = renderAtThreshold (hundredths, input);

            found = renders.find (hundredths);
        }

        return measureTrial (hundredths, found->second, result.sampleRate, trialParts, trimMeasuresReconstruction());
    };

    // Guesses the search did not take are finished before it goes on: a
    // future of std::async waits for its work when destroyed.
    const auto found = searchThreshold (goal, render, opening);
    // Guesses rendered beside the search but never measured count as renders.
    const auto unmeasured = std::count_if (besides.begin(), besides.end(), [] (auto& b) { return b.second.valid(); });
    besides.clear();
    result.renders = found.renders + (int) unmeasured;

    if (! found.met && ! context.delivery.bestEffort)
        throw RenderError (job.input.getFullPathName().toStdString() + ": " + gainText (goal.targetLufs)
                           + " LUFS is out of reach: the loudest master the limiter gives"
                           + (goal.ceilingDbtp ? " under the " + gainText (*goal.ceilingDbtp) + " dBTP ceiling" : std::string())
                           + " is " + gainText (goal.targetLufs - found.shortfallLu) + " LUFS (threshold "
                           + thresholdText (found.chosen.thresholdHundredths).toStdString()
                           + " dB)" + outOfReachAdvice (goal, found, releaseSetting >= slowestLimiterRelease, [&]
                           {
                               // Tried, not done: the master is not written.
                               setup.settings.push_back (setting (ids::limiterRelease, juce::String (slowestLimiterRelease)));
                               return searchThreshold (goal, [&] (int h) { return measureTrial (h, renderAtThreshold (h, input), result.sampleRate, trialParts, trimMeasuresReconstruction()); },
                                                       { found.chosen.thresholdHundredths });
                           })
                           + "; --best-effort writes the closest; nothing written");

    result.thresholdDb = found.chosen.thresholdHundredths / 100.0;
    result.trimDb = deliveryTrimDb (found.chosen, goal);
    return std::move (renders[found.chosen.thresholdHundredths]);
}

LevelTimeline* FileRender::timelineFor (LevelTimeline& timeline) const
{
    // Only the report picture draws levels over time; a timeline's peaks of
    // every 0.1 s cost as much as the rest of a measurement.
    return job.report != juce::File() ? &timeline : nullptr;
}

void FileRender::measureGainReduction (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& limited)
{
    // The reference render has the limiter off; see GainReductionMeter.
    auto measured = velvet::render::measureGainReduction (limited, reference, result.thresholdDb, timelineHopFrames (result.sampleRate));
    result.gainReductionDb = std::move (measured.perHopDb);
    result.maxGainReductionDb = measured.maxDb;
    result.gainReductionMeasured = true;
}

void FileRender::run()
{
    const auto input = readInput();
    result.inputClipping = findFullScaleRuns (input, result.inputBits, result.inputFloat);

    if (unlimited != nullptr)
        ++expectedRenders;

    // The reference render for the gain reduction does not depend on the
    // search: it runs beside the renders from the start.
    std::future<juce::AudioBuffer<float>> reference;
    std::future<std::vector<float>> inputSpectrum;
    if (unlimited != nullptr)
        reference = std::async (std::launch::async, [&] { return renderWith (*unlimited, input); });

    // A render that fails here leaves through the future's destructor,
    // which waits for the reference render (std::async's futures do).
    juce::AudioBuffer<float> output;

    if (result.targetLufs)
    {
        // The search's guesses start from the input's loudness.
        std::vector<double> inputBlocks;
        result.inputLevels = measureAudio (input, result.sampleRate, timelineFor (result.inputTimeline), {}, &inputBlocks);

        // The input's spectrum, for the picture, is worked out beside the search.
        if (job.report != juce::File())
            inputSpectrum = std::async (std::launch::async, [&] { return longTermSpectrumDb (input, result.sampleRate); });
        checkTargetPossible();

        if (LoudnessSketch::worthwhile (result.frames, result.sampleRate))
            expectedRenders = unlimited != nullptr ? 3 : 2;

        output = searchLoudness (input, std::move (inputBlocks));
    }
    else
    {
        auto inputLevels = std::async (std::launch::async, [&]
        {
            if (job.report != juce::File())
                result.inputSpectrumDb = longTermSpectrumDb (input, result.sampleRate);

            return measureAudio (input, result.sampleRate, timelineFor (result.inputTimeline));
        });

        // The master goes through the limit stage; the reference render for
        // the gain reduction does not.
        output = delivered (renderWith (*plugin, input));
        result.inputLevels = inputLevels.get();

        if (result.ceilingDbtp)
            result.trimDb = ceilingTrimDb (measureTrial (0, output, result.sampleRate, { true, false }, trimMeasuresReconstruction()),
                                           result.ceilingDbtp);
    }

    if (reference.valid())
        measureGainReduction (reference.get(), output);

    if (result.trimDb != 0.0)
        output.applyGain (juce::Decibels::decibelsToGain ((float) result.trimDb, -1000.0f));

    {
        OutputFile file (job.output, result.sampleRate, result.channels, context.bits, context.delivery.dither);

        for (int start = 0; start < output.getNumSamples(); start += 65536)
            file.writeAndKeepAsWritten (output, start, juce::jmin (65536, output.getNumSamples() - start));

        file.commit();
        result.samplesOverFullScale = file.clippedSamples();
    }

    reachProgress (rendersShare() + 0.03);
    measureWritten (output);

    if (inputSpectrum.valid())
        result.inputSpectrumDb = inputSpectrum.get();

    if (job.report != juce::File())
    {
        reachProgress (0.95);
        writeReportPicture (result, job.report);
    }

    progressValue.store (1.0, std::memory_order_relaxed);
}

void FileRender::measureWritten (const juce::AudioBuffer<float>& written)
{
    // The output figures describe the file as written, after its bit-depth
    // conversion (dither, rounding and clipping of integer samples): the
    // samples a reader of the file gets back.
    // The peak the ceiling is judged by (the converter's reconstruction of
    // the file) and the picture's spectrum run beside BS.1770's figures.
    std::future<double> reconstructed;
    if (result.ceilingDbtp)
        reconstructed = std::async (std::launch::async, [&] { return reconstructedPeakDb (written); });
    std::future<std::vector<float>> spectrum;
    if (job.report != juce::File())
        spectrum = std::async (std::launch::async, [&] { return longTermSpectrumDb (written, result.sampleRate); });

    result.outputLevels = measureAudio (written, result.sampleRate, timelineFor (result.outputTimeline));

    if (reconstructed.valid())
        result.outputReconstructedPeakDb = reconstructed.get();
    if (spectrum.valid())
        result.outputSpectrumDb = spectrum.get();
}
} // namespace velvet::render
