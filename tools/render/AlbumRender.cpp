/*
 * Renders a list of tracks as one album: they share one plug-in setup, one limiter threshold and
 * one output trim, so the search works on the album's loudness and not on a track's own. The
 * caller's thread draws the progress while a worker thread takes the audio from reading through
 * rendering and measuring to the written files. Inputs and the latest renders stay in memory,
 * because a loudness target may need several passes over the same audio. The worker's reports and
 * album figures are read only after it has been joined; until then the two threads share just an
 * atomic progress value and a finished flag.
 */
#include "AlbumRender.h"
#include "AlbumPicture.h"
#include "BatchRunner.h"
#include "GainReductionMeter.h"
#include "InputFile.h"
#include "LargeBuffer.h"
#include "LongTermSpectrum.h"
#include "MessageThread.h"
#include "OutputFile.h"
#include "PluginPass.h"
#include "PluginState.h"
#include "RenderError.h"
#include "ReportPicture.h"
#include "Summary.h"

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

    /** The work of one album, on its own thread while the controller draws
        the progress. */
    class Album
    {
    public:
        // Jobs and context are held by reference and must outlive the object. The setup is copied,
        // since run() appends settings of its own to it.
        Album (const std::vector<RenderJob>& j, const RenderContext& c, bool g)
            : jobs (j), context (c), gapless (g), setup (c.setup)
        {
        }

        // The order matters: measureInputs() sizes the reports that later steps index, gain
        // reduction is compared before writeAll() trims the outputs, and fillReports() needs the
        // album loudness that measureOutputs() finds.
        void run()
        {
            openAll();
            readAll();

            if (context.delivery.targetLufs)
            {
                // Goes into the shared setup before findLatency(), so that the latency is read
                // from an instance set up with the limiter on, as the search's renders are.
                setup.settings.push_back (parseParameterSetting (juce::String (ids::limiterEnabled) + "=on"));
                setup.settings.push_back (parseParameterSetting (juce::String (ids::limiterThreshold) + "=0"));
            }

            findLatency();
            measureInputs();

            std::vector<juce::AudioBuffer<float>> outputs;
            int thresholdHundredths = 0;
            double trimDb = 0.0;
            int renders = 1;

            if (context.delivery.targetLufs)
            {
                // One silent track is no obstacle; only an album with no finite loudness as a
                // whole is turned away, before time is spent on a search that no gain could bring
                // to the target.
                if (! std::isfinite (album.input.loudnessLufs))
                    throw RenderError ("the album is silent (all of it below the -70 LUFS gate); --target-lufs cannot be met");

                const DeliveryGoal goal { *context.delivery.targetLufs, context.delivery.ceilingDbtp };
                int latestThreshold = 0;
                // A guess that only scales the progress display. The search may take fewer or more
                // renders; setProgress() copes with both.
                expectedRenders = 4;

                // Only the latest trial's renders are kept: an album's are large.
                const auto found = searchThreshold (goal, [&] (int hundredths)
                {
                    // Emptied before rendering and not merely assigned over afterwards, otherwise
                    // two complete sets of album renders would be in memory at once.
                    outputs.clear();
                    outputs = renderAll (hundredths);
                    latestThreshold = hundredths;
                    // The true peak is measured only when there is a ceiling to hold it against,
                    // and the loudness range is left out, since a trial carries neither to the
                    // search otherwise.
                    const auto figures = measureAlbum (outputs, { goal.ceilingDbtp.has_value(), false });
                    return Trial { hundredths, figures.loudnessLufs, figures.truePeakDb };
                });

                // The loudest level reached is worked back from the shortfall: a target of -12.0
                // LUFS missed by 1.4 LU reads as -13.4 LUFS. Throwing here comes before an output
                // file is opened.
                if (! found.met && ! context.delivery.bestEffort)
                    throw RenderError ("album: " + gainText (goal.targetLufs) + " LUFS is out of reach: the loudest album the limiter gives"
                                       + (goal.ceilingDbtp ? " under the " + gainText (*goal.ceilingDbtp) + " dBTP ceiling" : std::string())
                                       + " is " + gainText (goal.targetLufs - found.shortfallLu)
                                       + " LUFS; --best-effort writes it; nothing written");

                thresholdHundredths = found.chosen.thresholdHundredths;
                // One trim for the whole album, so that this last gain leaves the level
                // differences between the tracks as the limiter made them.
                trimDb = deliveryTrimDb (found.chosen, goal);
                // Counts the search's trials. The repeat render below and the limiter-off
                // reference are not added to it.
                renders = found.renders;

                // A best effort may fall back on an earlier trial: rendered again.
                if (thresholdHundredths != latestThreshold)
                {
                    outputs.clear();
                    outputs = renderAll (thresholdHundredths);
                }
            }
            else
            {
                // No threshold is passed, so the one in the setup stands.
                outputs = renderAll (std::nullopt);

                if (context.delivery.ceilingDbtp)
                {
                    const auto figures = measureAlbum (outputs, { true, false });
                    // The loudest true peak on the album sets the trim for all its tracks. With a
                    // ceiling of -1 dBTP, a peak of +1.5 dBTP gives -2.51 dB, while a peak of -3
                    // dBTP gives no trim.
                    trimDb = ceilingTrimDb ({ 0, figures.loudnessLufs, figures.truePeakDb }, context.delivery.ceilingDbtp);
                }
            }

            // Has to run while the outputs are still untrimmed: the reference it renders has no
            // trim either, and a gain on one side alone would count as gain reduction.
            if (context.delivery.gainReduction && (limiterOn || context.delivery.targetLufs))
                measureGainReduction (outputs, context.delivery.targetLufs ? thresholdHundredths / 100.0 : thresholdDb);

            writeAll (outputs, trimDb);
            measureOutputs (outputs);
            outputs.clear();
            fillReports (thresholdHundredths, trimDb, renders);
            // setProgress() stops at 0.95, which leaves the last stretch for measuring and
            // writing; only here does the display reach the end.
            progressValue.store (1.0);
        }

        std::vector<RenderReport> reports;
        AlbumFigures album;
        // Atomic because the drawing thread reads it while the worker is still storing new values.
        // The reports and figures above have no such protection and wait for the join.
        std::atomic<double> progressValue { 0.0 };

    private:
        void openAll()
        {
            for (const auto& job : jobs)
                readers.push_back (openInputFile (job.input));

            // The first file sets the rate and channel layout the others must match, so the album
            // needs at least one job.
            const auto& first = *readers.front();
            juce::StringArray formats;
            bool differ = false;

            // Goes through the whole list even after a mismatch, so that the error message can
            // name the format of each file.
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

        void readAll()
        {
            juce::int64 total = 0;

            for (size_t i = 0; i < readers.size(); ++i)
            {
                total += readers[i]->lengthInSamples;

                // Buffers are indexed with int, and a gapless album is joined into a single
                // buffer, so the sum of the lengths must fit and not just each track. The check
                // comes before the narrowing cast and the allocation below. At 44.1 kHz the limit
                // is about 13.5 hours.
                if (total > std::numeric_limits<int>::max() - 65536)
                    throw RenderError ("the album is too long to render in one piece");

                auto audio = makeLargeBuffer (channels, (int) readers[i]->lengthInSamples);
                readInputBlock (*readers[i], jobs[i].input, audio, audio.getNumSamples(), 0);
                inputs.push_back (std::move (audio));
            }
        }

        // Builds a fresh instance from a copy of the setup, so that a trial's threshold or a
        // switched-off limiter does not leak into later renders. A threshold of -350 hundredths is
        // passed as "-3.50"; without a value the setup's own threshold stays.
        std::unique_ptr<HostedPlugin> makeInstance (std::optional<int> hundredths, bool limiterOff = false)
        {
            auto s = setup;
            if (limiterOff)
                s.settings.push_back (parseParameterSetting (juce::String (ids::limiterEnabled) + "=off"));
            if (hundredths)
                s.settings.push_back (parseParameterSetting (juce::String (ids::limiterThreshold) + "="
                                                             + juce::String ((double) *hundredths / 100.0, 2)));

            // Instances are created on the message thread, although the worker asks for them;
            // release() takes them down there too.
            return onMessageThread ([&] { return std::make_unique<HostedPlugin> (context.bundle, s, sampleRate, channels, context.blockSize); });
        }

        void release (std::unique_ptr<HostedPlugin>& instance)
        {
            onMessageThread ([&] { instance.reset(); });
        }

        // Uses a throwaway instance to learn what the later steps share: the latency, and the
        // limiter's switch and threshold as they stand once the setup is applied, wherever they
        // came from.
        void findLatency()
        {
            auto instance = makeInstance (std::nullopt);
            const auto state = instance->stateBlob();
            limiterOn = storedValue (state, ids::limiterEnabled, 0.0) >= 0.5;
            thresholdDb = storedValue (state, ids::limiterThreshold, limiterThresholdSpec.defaultValue);
            // The pause is on the worker, so the message thread is free in the meantime to deal
            // with what the new instance has posted to it.
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
            latency = onMessageThread ([&] { return instance->latencySamples(); });
            release (instance);
        }

        // Puts the parts end to end in their given order. The lengths are summed first so that the
        // large buffer is allocated once; the sum fits an int because readAll() has limited it.
        juce::AudioBuffer<float> joined (const std::vector<juce::AudioBuffer<float>>& parts) const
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

        // Renders one stream through an instance of its own, so no limiter or filter state carries
        // over from an earlier track or trial.
        juce::AudioBuffer<float> renderOne (const juce::AudioBuffer<float>& input, std::optional<int> hundredths, bool limiterOff)
        {
            auto instance = makeInstance (hundredths, limiterOff);

            try
            {
                const auto what = jobs.size() == 1 || gapless ? juce::String ("album") : juce::String ("album track");
                // The callback's fraction is turned into frames of this input, so that long tracks
                // weigh more in the progress than short ones.
                auto output = renderThrough (*instance, input, latency, context.blockSize, context.cancelled,
                                             [this, &input] (double f) { setProgress ((double) input.getNumSamples() * f); }, what);
                // Released by hand here and in the handler below: left to the unique_ptr, the
                // plug-in would be destroyed on the worker and not on the message thread.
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

        /** Every track through the plug-in: one instance per track, or one
            for the joined stream, cut again at the tracks' boundaries. */
        std::vector<juce::AudioBuffer<float>> renderAll (std::optional<int> hundredths, bool limiterOff = false)
        {
            std::vector<juce::AudioBuffer<float>> outputs;

            if (gapless)
            {
                // Joined once, on the first render, and kept for later trials. An empty buffer
                // means it has not been built yet.
                if (joinedInput.getNumSamples() == 0)
                    joinedInput = joined (inputs);

                const auto whole = renderOne (joinedInput, hundredths, limiterOff);
                // The cuts follow the input lengths, so the render has to line up with the input
                // frame by frame: tracks of 1000 and 500 frames come from frames 0 to 999 and 1000
                // to 1499.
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
                    outputs.push_back (renderOne (input, hundredths, limiterOff));
            }

            // A finished pass counts as one render whether it held one stream or many, and the
            // frame count starts again for the next pass. Changing one without the other would
            // make the progress jump.
            ++rendersDone;
            framesDone = 0;
            return outputs;
        }

        /** The album as one programme: a gapless album measured as the
            stream it is, separate tracks with their blocks gated together. */
        LevelFigures measureAlbum (const std::vector<juce::AudioBuffer<float>>& tracks, MeterParts parts) const
        {
            if (gapless)
                return measureAudio (joined (tracks), sampleRate, nullptr, parts);

            // The meters must stay alive until the loudness is combined, as `blocks` only points
            // into them. Holding them through unique_ptr keeps those addresses valid when the
            // vector grows.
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

            // The tracks' own loudness figures cannot simply be averaged: the relative gate
            // depends on the level of the whole album, so a soft track's blocks may count in the
            // track and drop out here.
            whole.loudnessLufs = combinedLoudnessLufs (blocks);
            // The range depends on how levels are spread over the whole album, so it is taken from
            // the joined stream. That costs another copy of the album, hence only on request.
            if (parts.range)
                whole.loudnessRangeLu = measureAudio (joined (tracks), sampleRate, nullptr, { false, true }).loudnessRangeLu;
            return whole;
        }

        void measureInputs()
        {
            // Sized once, before the timelines below are filled in place through pointers to its
            // elements.
            reports.resize (jobs.size());

            for (size_t i = 0; i < jobs.size(); ++i)
            {
                // Timelines only for the pictures; they cost as much as the rest.
                reports[i].inputLevels = measureAudio (inputs[i], sampleRate, jobs[i].report != juce::File() ? &reports[i].inputTimeline : nullptr);

                if (jobs[i].report != juce::File())
                    reports[i].inputSpectrumDb = longTermSpectrumDb (inputs[i], sampleRate);
            }

            // Used by the silence check in run() and, at the end, as the level the input tracks
            // are compared with.
            album.input = measureAlbum (inputs, {});
        }

        /** The reference renders with the limiter off; see GainReductionMeter. */
        void measureGainReduction (const std::vector<juce::AudioBuffer<float>>& limited, double threshold)
        {
            // Announces the extra pass to the progress display before it starts.
            ++expectedRenders;
            const auto reference = renderAll (std::nullopt, true);

            for (size_t i = 0; i < limited.size(); ++i)
            {
                // The qualified name is needed: inside the class the plain one finds this
                // two-argument member and hides the free function.
                auto measured = velvet::render::measureGainReduction (limited[i], reference[i], threshold, timelineHopFrames (sampleRate));
                reports[i].gainReductionDb = std::move (measured.perHopDb);
                reports[i].maxGainReductionDb = measured.maxDb;
                reports[i].gainReductionMeasured = true;
            }
        }

        /** Trims, writes and leaves in `outputs` what the files hold. */
        void writeAll (std::vector<juce::AudioBuffer<float>>& outputs, double trimDb)
        {
            // All files are finished before the first is renamed into place.
            std::vector<std::unique_ptr<OutputFile>> files;
            // The floor of -1000 dB replaces JUCE's default of -100 dB, at or below which the gain
            // would become zero. A trim of -2.51 dB becomes a factor of about 0.749.
            const auto gain = juce::Decibels::decibelsToGain ((float) trimDb, -1000.0f);

            for (size_t i = 0; i < jobs.size(); ++i)
            {
                files.push_back (std::make_unique<OutputFile> (jobs[i].output, sampleRate, channels, context.bits, context.delivery.dither));
                auto& output = outputs[i];
                if (trimDb != 0.0)
                    output.applyGain (gain);

                // Goes in blocks, the last one cut to what remains: 150000 frames are written as
                // 65536, 65536 and 18928.
                for (int start = 0; start < output.getNumSamples(); start += 65536)
                    files.back()->writeAndKeepAsWritten (output, start, juce::jmin (65536, output.getNumSamples() - start));
            }

            for (size_t i = 0; i < files.size(); ++i)
            {
                files[i]->commit();
                reports[i].samplesOverFullScale = files[i]->clippedSamples();
            }
        }

        /** The files as written: the samples a reader gets back. */
        void measureOutputs (const std::vector<juce::AudioBuffer<float>>& written)
        {
            for (size_t i = 0; i < jobs.size(); ++i)
            {
                reports[i].outputLevels = measureAudio (written[i], sampleRate, jobs[i].report != juce::File() ? &reports[i].outputTimeline : nullptr);

                if (jobs[i].report != juce::File())
                    reports[i].outputSpectrumDb = longTermSpectrumDb (written[i], sampleRate);
            }

            // Supplies the album loudness for fillReports() and the level the finished tracks are
            // compared with.
            album.output = measureAlbum (written, {});
        }

        void fillReports (int thresholdHundredths, double trimDb, int renders)
        {
            for (size_t i = 0; i < jobs.size(); ++i)
            {
                auto& r = reports[i];
                r.input = jobs[i].input;
                r.output = jobs[i].output;
                r.sampleRate = sampleRate;
                r.channels = channels;
                r.frames = inputs[i].getNumSamples();
                r.latencySamples = latency;
                r.bits = context.bits;
                // A 32-bit output is reported as undithered even when dither was asked for.
                r.dithered = context.delivery.dither && context.bits != 32;
                r.limiterOn = limiterOn || context.delivery.targetLufs.has_value();
                // With a target the search's choice is reported; otherwise the value findLatency()
                // read from the plug-in's state, which may come from a preset or a default.
                r.thresholdDb = context.delivery.targetLufs ? thresholdHundredths / 100.0 : thresholdDb;
                r.targetLufs = context.delivery.targetLufs;
                r.ceilingDbtp = context.delivery.ceilingDbtp;
                r.renders = renders;
                r.trimDb = trimDb;
                r.albumOutputLufs = album.output.loudnessLufs;
            }
        }

        void setProgress (double framesInRender)
        {
            const auto perRender = [this]
            {
                double total = 0.0;
                for (const auto& input : inputs)
                    total += input.getNumSamples();
                // Keeps the division below defined when the inputs hold no frames.
                return juce::jmax (1.0, total);
            }();

            // With 4 renders expected, one done and the second half way, this is 1.5 / 4 = 0.375,
            // shown as about 0.36. Once the guess is used up the divisor grows with the renders
            // done, so a fifth render starts at 4 / 5 and not at the end.
            const auto whole = (rendersDone + (framesDone + framesInRender) / perRender) / (double) juce::jmax (expectedRenders, rendersDone + 1);
            progressValue.store (0.95 * juce::jmin (1.0, whole));
        }

        const std::vector<RenderJob>& jobs;
        const RenderContext& context;
        bool gapless;
        PluginSetup setup;
        std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
        std::vector<juce::AudioBuffer<float>> inputs;
        juce::AudioBuffer<float> joinedInput;   ///< a gapless album's inputs end to end
        double sampleRate = 0.0;
        int channels = 0, latency = 0;
        bool limiterOn = false;
        double thresholdDb = 0.0;
        int expectedRenders = 1, rendersDone = 0;
        // Frames finished within the current pass of renderAll(), not over the whole run.
        double framesDone = 0.0;
    };

    juce::String albumSummary (const AlbumFigures& a, size_t tracks)
    {
        const auto figure = [] (double v, int places) { return std::isfinite (v) ? juce::String (v, places) : juce::String ("-inf"); };
        return "album of " + juce::String ((int) tracks) + " tracks: input " + figure (a.input.loudnessLufs, 1) + " LUFS, "
             + figure (a.input.truePeakDb, 1) + " dBTP, range " + figure (a.input.loudnessRangeLu, 1) + " LU; output "
             + figure (a.output.loudnessLufs, 1) + " LUFS, " + figure (a.output.truePeakDb, 1) + " dBTP, range "
             + figure (a.output.loudnessRangeLu, 1) + " LU";
    }

    juce::var number (double v)
    {
        // Infinite or undefined levels become null, as JSON has no number for them. Adding 0.0
        // turns a negative zero into a plain one: -0.0004 rounds to -0.0 and would otherwise be
        // printed with its sign.
        return std::isfinite (v) ? juce::var (std::round (v * 1000.0) / 1000.0 + 0.0) : juce::var();
    }
}

// Returns the exit code: 0 on success, 1 after printing the error. The audio files are in place
// before the summaries start, so a picture that fails to write gives 1 with the rendered tracks
// already there.
int renderAlbum (const std::vector<RenderJob>& jobs, const RenderContext& context, bool gapless,
                 bool json, const juce::File& albumPicture, ProgressBar& progress)
{
    Album album (jobs, context, gapless);
    // Needs no lock: the worker writes it before it ends, and it is read only after the join.
    std::exception_ptr error;
    std::atomic<bool> finished { false };

    std::thread worker ([&]
    {
        try
        {
            album.run();
        }
        catch (...)
        {
            // An exception leaving a thread's function would end the program, so it is carried
            // over and thrown again on the caller's thread.
            error = std::current_exception();
        }

        // Reached after success and failure alike; without it the drawing loop would never end.
        finished.store (true);
    });

    while (! finished.load())
    {
        progress.show (album.progressValue.load(), juce::String ((int) jobs.size()) + (gapless ? " tracks, gapless" : " tracks"));
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    worker.join();
    progress.clear();

    try
    {
        // Thrown again inside this block so that render errors and picture errors are printed and
        // turned into an exit code in one place.
        if (error != nullptr)
            std::rethrow_exception (error);

        for (size_t i = 0; i < jobs.size(); ++i)
        {
            const auto& r = album.reports[i];
            const auto before = relativeLevelLu (r.inputLevels, album.album.input);
            const auto after = relativeLevelLu (r.outputLevels, album.album.output);

            if (json)
            {
                // The single-file summary is parsed back into an object so that the album's fields
                // join the same record. Track numbers start at 1.
                auto summary = juce::JSON::parse (formatSummaryJson (r));
                if (auto* object = summary.getDynamicObject())
                {
                    object->setProperty ("album_track", (int) i + 1);
                    object->setProperty ("relative_to_album_before_lu", number (before));
                    object->setProperty ("relative_to_album_after_lu", number (after));
                }
                // Printed on a single line, so that the output is one JSON object per line: the
                // tracks in order, then the album.
                std::printf ("%s\n", juce::JSON::toString (summary, true).toRawUTF8());
            }
            else
            {
                std::printf ("%s\n  relative to the album: %+.1f LU (input %+.1f LU)\n\n", formatSummary (r).toRawUTF8(), after, before);
            }

            if (jobs[i].report != juce::File())
                writeReportPicture (r, jobs[i].report);
        }

        if (json)
        {
            // The object is reference-counted; the juce::var made from it in the print call takes
            // it over and frees it.
            auto* object = new juce::DynamicObject();
            object->setProperty ("album_tracks", (int) jobs.size());
            object->setProperty ("gapless", gapless);
            object->setProperty ("input_integrated_lufs", number (album.album.input.loudnessLufs));
            object->setProperty ("output_integrated_lufs", number (album.album.output.loudnessLufs));
            object->setProperty ("input_true_peak_dbtp", number (album.album.input.truePeakDb));
            object->setProperty ("output_true_peak_dbtp", number (album.album.output.truePeakDb));
            object->setProperty ("input_loudness_range_lu", number (album.album.input.loudnessRangeLu));
            object->setProperty ("output_loudness_range_lu", number (album.album.output.loudnessRangeLu));
            std::printf ("%s\n", juce::JSON::toString (juce::var (object), true).toRawUTF8());
        }
        else
        {
            std::printf ("%s\n", albumSummary (album.album, jobs.size()).toRawUTF8());
        }

        if (albumPicture != juce::File())
            writeAlbumPicture (album.reports, album.album, albumPicture);

        std::fflush (stdout);
        return 0;
    }
    catch (const std::exception& e)
    {
        printError (e.what());
        return 1;
    }
}
} // namespace velvet::render
