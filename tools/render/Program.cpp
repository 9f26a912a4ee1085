#include "Program.h"
#include "BatchRunner.h"
#include "OutputPlan.h"
#include "album/AlbumRender.h"
#include "common/FileIdentity.h"
#include "common/RenderError.h"
#include "delivery/OutputFile.h"
#include "hosting/MessageThread.h"
#include "hosting/PluginBundle.h"
#include "hosting/PluginState.h"
#include "input/DemoProgramme.h"
#include "report/ErrorLine.h"

#include <cstdio>

namespace velvet::render
{
namespace
{
    constexpr double demoSampleRate = 48000.0;

    /** Owns the bundle and unloads it on the message thread. */
    struct LoadedBundle
    {
        explicit LoadedBundle (const juce::File& file)
            : bundle (onMessageThread ([&] { return std::make_unique<PluginBundle> (file); }))
        {
        }

        ~LoadedBundle()
        {
            onMessageThread ([this] { bundle.reset(); });
        }

        std::unique_ptr<PluginBundle> bundle;
    };

    void writeFileSafely (const juce::String& path, const juce::MemoryBlock& data)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        // replaceWithData writes a temporary sibling and renames it.
        if (! file.replaceWithData (data.getData(), data.getSize()))
            throw RenderError (file.getFullPathName().toStdString() + ": cannot write the file");
    }

    /** Writes --save-state and --save-preset from an instance set up as the renders will be. */
    void saveSettings (const PluginBundle& bundle, const PluginSetup& setup, const RenderOptions& options)
    {
        onMessageThread ([&]
        {
            auto instance = bundle.createInstance (demoSampleRate, options.blockSize);
            applyPluginSetup (*instance, setup);

            if (options.saveStateFile.isNotEmpty())
                writeFileSafely (options.saveStateFile, readStateBlob (*instance));

            if (options.savePresetFile.isNotEmpty())
                writeFileSafely (options.savePresetFile, readPreset (*instance));
        });
    }

    /** Writes demo-original.wav and returns the job that masters it. */
    RenderJob prepareDemo (const RenderOptions& options)
    {
        const auto directory = demoDirectory (options);
        const auto programme = synthesiseDemoProgramme (demoSampleRate);

        RenderJob job { directory.getChildFile ("demo-original.wav"), directory.getChildFile ("demo-mastered.wav"), {} };
        OutputFile original (job.input, demoSampleRate, programme.getNumChannels(), options.bits, options.dither);
        original.write (programme, 0, programme.getNumSamples());
        original.commit();
        return job;
    }

    /** One output: the picture goes where --report says; several: one
        beside each output, named after it. */
    void addReportPictures (std::vector<RenderJob>& jobs, const RenderOptions& options)
    {
        if (options.reportFile.isEmpty())
            return;

        for (auto& job : jobs)
        {
            job.report = jobs.size() == 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (options.reportFile)
                                          : job.output.withFileExtension (".png");

            if (! job.report.getParentDirectory().isDirectory())
                throw RenderError (job.report.getFullPathName().toStdString() + ": the folder does not exist");
        }
    }

    std::vector<ParameterSetting> settingsFor (const RenderOptions& options)
    {
        // The demo's own preset comes first, so that --set adjusts it; a
        // --preset or --state replaces it.
        if (! options.demo || options.presetFile.isNotEmpty() || options.stateFile.isNotEmpty())
            return options.settings;

        std::vector<ParameterSetting> settings;
        for (const auto& text : demoSettings())
            settings.push_back (parseParameterSetting (text));

        settings.insert (settings.end(), options.settings.begin(), options.settings.end());
        return settings;
    }

    /** Every file the run writes is compared with every input, by identity. */
    void refuseLosingAFile (const std::vector<RenderJob>& jobs, const RenderOptions& options)
    {
        std::vector<juce::File> inputs, outputs;
        for (const auto& job : jobs)
        {
            inputs.push_back (job.input);
            outputs.push_back (job.output);
            if (job.report != juce::File())
                outputs.push_back (job.report);
        }

        for (const auto* saved : { &options.saveStateFile, &options.savePresetFile })
            if (saved->isNotEmpty())
                outputs.push_back (juce::File::getCurrentWorkingDirectory().getChildFile (*saved));

        refuseOverwritingInputs (inputs, outputs);
    }
}

int runProgram (const RenderOptions& options, const std::atomic<bool>& cancelled)
{
    try
    {
        // Everything that can be checked without the plug-in comes first.
        const auto setup = loadPluginSetup (options.presetFile, options.stateFile, settingsFor (options));
        const auto jobs = options.demo ? std::vector<RenderJob>() : planOutputs (options);

        for (const auto& job : jobs)
            checkBitDepth (*formatForOutput (job.output), options.bits, job.output);

        auto toRender = jobs;
        addReportPictures (toRender, options);
        refuseLosingAFile (toRender, options);

        LoadedBundle loaded (options.plugin);

        if (options.saveStateFile.isNotEmpty() || options.savePresetFile.isNotEmpty())
            saveSettings (*loaded.bundle, setup, options);

        if (options.demo)
        {
            toRender = { prepareDemo (options) };
            addReportPictures (toRender, options);
        }

        if (options.demo && ! options.json)
            std::printf ("Demo programme: %s\nMastered with: %s%s\n\n",
                         toRender.front().input.getFullPathName().toRawUTF8(),
                         (options.presetFile.isNotEmpty() || options.stateFile.isNotEmpty()
                              ? juce::String ("your preset or state")
                              : demoSettings().joinIntoString (" ")).toRawUTF8(),
                         options.targetLufs ? ", the threshold searched for the target" : "");

        ProgressBar progress;
        const DeliveryOptions delivery { options.targetLufs, options.ceilingDbtp, options.bestEffort, options.dither,
                                         options.gainReduction, options.ceilingMode };
        RenderContext context { *loaded.bundle, setup, options.blockSize, options.bits, cancelled, delivery };
        // An album of one file is a single render.
        const auto failures = options.album && toRender.size() > 1
            ? renderAlbum (toRender, context, options.gapless, options.json,
                           options.reportFile.isEmpty() ? juce::File() : toRender.front().output.getSiblingFile ("album.png"), progress)
            : renderAll (toRender, context, options.jobs, options.json, progress);

        if (cancelled.load())
            return 130;

        return failures > 0 ? 1 : 0;
    }
    catch (const UsageError& e)
    {
        printError (e.what());
        return 2;
    }
    catch (const std::exception& e)
    {
        printError (e.what());
        return cancelled.load() ? 130 : 1;
    }
}
} // namespace velvet::render
