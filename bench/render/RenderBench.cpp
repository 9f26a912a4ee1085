// What the renderer costs against what the plug-in costs, on one 4-minute
// 44.1 kHz stereo 24-bit file with the demo's settings:
//   P  the hosted plug-in over the decoded file in memory (no meters, no files);
//   R1 velvet-render writing a 24-bit master, its summary included;
//   R2 velvet-render to -14 LUFS under a -1 dBTP ceiling (the default limit
//      mode), and the same in trim mode;
//   F  the ceiling's finer measurement over the file, L the true-peak limiter;
//   D  the report's work (measurements over time, spectra, the picture) for
//      a 21-minute master against the run (--report-minutes, 0 to skip).
// CPU time from getrusage (the renders' as a child process's), wall time
// from a steady clock, and the load average of the machine before and after.
#include "delivery/OutputFile.h"
#include "hosting/HostedPlugin.h"
#include "hosting/MessageThread.h"
#include "hosting/PluginBundle.h"
#include "hosting/PluginPass.h"
#include "hosting/PluginSetup.h"
#include "input/DemoProgramme.h"
#include "input/InputFile.h"
#include "delivery/CeilingStage.h"
#include "measure/LongTermSpectrum.h"
#include "report/ReportPicture.h"

#include <juce_events/juce_events.h>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace velvet::render;

namespace
{
struct Cost
{
    double cpu = 0.0, wall = 0.0;
};

double seconds (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; }

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

double now()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

juce::String loadAverage()
{
    double load[3] {};
    return getloadavg (load, 3) == 3 ? juce::String (load[0], 2) + " " + juce::String (load[1], 2) + " " + juce::String (load[2], 2)
                                     : juce::String ("unknown");
}

/** The demo programme, 20 s, twelve times over at levels 6 dB apart at most,
    written as the 24-bit file the renders read. */
void writeInput (const juce::File& file, double rate, int repeats)
{
    const auto piece = synthesiseDemoProgramme (rate);
    const int length = piece.getNumSamples();
    juce::AudioBuffer<float> whole (piece.getNumChannels(), length * repeats);

    for (int r = 0; r < repeats; ++r)
        for (int ch = 0; ch < piece.getNumChannels(); ++ch)
            whole.copyFrom (ch, r * length, piece.getReadPointer (ch), length, juce::Decibels::decibelsToGain (-6.0f * (float) (r % 4) / 3.0f));

    OutputFile out (file, rate, whole.getNumChannels(), 24, true);
    out.write (whole, 0, whole.getNumSamples());
    out.commit();
}

/** P: one instance with the demo's settings over the decoded file. */
Cost measurePlugIn (const juce::File& bundleFile, const juce::File& input, int blockSize)
{
    auto reader = openInputFile (input);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    readInputBlock (*reader, input, audio, audio.getNumSamples(), 0);

    std::vector<ParameterSetting> settings;
    for (const auto& text : demoSettings())
        settings.push_back (parseParameterSetting (text));

    const auto setup = loadPluginSetup ({}, {}, settings);
    std::unique_ptr<PluginBundle> bundle;
    std::unique_ptr<HostedPlugin> plugin;

    onMessageThread ([&]
    {
        bundle = std::make_unique<PluginBundle> (bundleFile);
        plugin = std::make_unique<HostedPlugin> (*bundle, setup, reader->sampleRate, audio.getNumChannels(), blockSize);
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (150));
    const auto latency = onMessageThread ([&] { return plugin->latencySamples(); });
    const std::atomic<bool> cancelled { false };

    const auto cpu = processCpuSeconds();
    const auto wall = now();
    const auto output = renderThrough (*plugin, audio, latency, blockSize, cancelled, [] (double) {}, "bench");
    const Cost cost { processCpuSeconds() - cpu, now() - wall };

    onMessageThread ([&] { plugin.reset(); bundle.reset(); });
    return cost;
}

/** R1, R2: velvet-render as a user runs it, measured as a child process. */
Cost measureRenderer (const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);

    const auto wall = now();
    pid_t child = 0;

    if (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    {
        std::fprintf (stderr, "cannot start %s\n", argv[0]);
        std::exit (1);
    }

    posix_spawn_file_actions_destroy (&actions);
    int status = 0;
    rusage usage {};
    wait4 (child, &status, 0, &usage);
    const Cost cost { seconds (usage.ru_utime) + seconds (usage.ru_stime), now() - wall };

    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
    {
        std::fprintf (stderr, "velvet-render failed (status %d)\n", status);
        std::exit (1);
    }

    return cost;
}

/** F and L: the ceiling's finer measurement (the converter's reconstruction
    of the file, both channels side by side) and the true-peak limiter, over
    the decoded file in memory. */
std::pair<Cost, Cost> measureCeilingStage (const juce::File& input)
{
    auto reader = openInputFile (input);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    readInputBlock (*reader, input, audio, audio.getNumSamples(), 0);
    audio.applyGain (2.0f);   // as loud as a master, with peaks to limit

    auto cpu = processCpuSeconds();
    auto wall = now();
    const auto peak = reconstructedPeakDb (audio);
    const Cost measure { processCpuSeconds() - cpu, now() - wall };

    cpu = processCpuSeconds();
    wall = now();
    limitToCeiling (audio, reader->sampleRate, -1.0);
    const Cost limit { processCpuSeconds() - cpu, now() - wall };

    if (! (peak > -100.0))
        std::fprintf (stderr, "unexpected peak %f\n", peak);
    return { measure, limit };
}

/** D: the report picture of a long master, drawn and written as the
    renderer does, from the measurements of the input and the master that a
    render with --report made. The gain reduction's curve follows the
    master's peaks (its shape costs the same whatever its values). */
double measureDrawing (const juce::File& input, const juce::File& master, const juce::File& picture)
{
    RenderReport report;
    const auto read = [] (const juce::File& f, double& rate)
    {
        auto reader = openInputFile (f);
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        readInputBlock (*reader, f, audio, audio.getNumSamples(), 0);
        rate = reader->sampleRate;
        return audio;
    };

    {
        const auto audio = read (input, report.sampleRate);
        report.inputLevels = measureAudio (audio, report.sampleRate, &report.inputTimeline);
        report.inputSpectrumDb = longTermSpectrumDb (audio, report.sampleRate);
        report.frames = audio.getNumSamples();
        report.channels = audio.getNumChannels();
    }
    {
        const auto audio = read (master, report.sampleRate);
        auto t0 = threadCpuSeconds();
        measureAudio (audio, report.sampleRate);
        auto t1 = threadCpuSeconds();
        report.outputLevels = measureAudio (audio, report.sampleRate, &report.outputTimeline);
        auto t2 = threadCpuSeconds();
        report.outputSpectrumDb = longTermSpectrumDb (audio, report.sampleRate);
        auto t3 = threadCpuSeconds();
        std::printf ("   a master's measurement %.2f s CPU, with its timeline %.2f s, its spectrum %.2f s\n", t1 - t0, t2 - t1, t3 - t2);
    }

    report.input = input;
    report.output = master;
    report.limiterOn = true;
    report.thresholdDb = -1.0;
    report.ceilingDbtp = -1.0;
    report.targetLufs = -14.0;
    report.gainReductionMeasured = true;
    for (auto db : report.outputTimeline.samplePeakDb)
        report.gainReductionDb.push_back (juce::jlimit (0.0f, 6.0f, db + 6.0f));
    report.maxGainReductionDb = 6.0;

    const auto cpu = threadCpuSeconds();
    writeReportPicture (report, picture);
    return threadCpuSeconds() - cpu;
}

int runBench (const juce::StringArray& args)
{
    juce::File bundle (VELVET_BUNDLE_PATH);
    std::string renderer = VELVET_RENDER_EXE;
    double minutes = 4.0, reportMinutes = 21.0;
    int repeats = 3;
    bool keep = false, reportOnly = false;

    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--plugin" && i + 1 < args.size())        bundle = juce::File (args[++i]);
        else if (args[i] == "--renderer" && i + 1 < args.size()) renderer = args[++i].toStdString();
        else if (args[i] == "--minutes" && i + 1 < args.size())  minutes = juce::jlimit (0.34, 20.0, args[++i].getDoubleValue());
        else if (args[i] == "--repeats" && i + 1 < args.size())  repeats = juce::jlimit (1, 20, args[++i].getIntValue());
        else if (args[i] == "--report-minutes" && i + 1 < args.size()) reportMinutes = juce::jlimit (0.0, 60.0, args[++i].getDoubleValue());
        else if (args[i] == "--keep")                             keep = true;
        else if (args[i] == "--report-only")                      reportOnly = true;
        else
        {
            std::fprintf (stderr, "usage: velvet_render_bench [--plugin BUNDLE] [--renderer EXE] [--minutes M] [--repeats N] [--report-minutes M] [--report-only] [--keep]\n");
            return 2;
        }
    }

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velvet-render-bench", "", false);
    folder.createDirectory();
    const auto input = folder.getChildFile ("album-track.wav");
    const auto output = folder.getChildFile ("mastered.wav").getFullPathName().toStdString();
    constexpr double rate = 44100.0;

    try
    {
        writeInput (input, rate, juce::jmax (1, (int) std::lround (minutes * 3.0)));
        const auto loadBefore = loadAverage();

        std::vector<std::string> plain { renderer, input.getFullPathName().toStdString(), "-o", output,
                                         "--plugin", bundle.getFullPathName().toStdString(), "--bits", "24" };
        for (const auto& text : demoSettings())
        {
            plain.push_back ("--set");
            plain.push_back (text.toStdString());
        }

        auto toTarget = plain;
        for (const char* a : { "--target-lufs", "-14", "--ceiling", "-1" })
            toTarget.push_back (a);

        // The cases take turns, and each keeps its cheapest run: on a shared
        // machine other processes only add time.
        auto toTargetTrimmed = toTarget;
        toTargetTrimmed.push_back ("--ceiling-mode");
        toTargetTrimmed.push_back ("trim");

        Cost p { 1.0e9, 1.0e9 }, r1 = p, r2 = p, r2trim = p, fine = p, limit = p;
        const auto keepCheapest = [] (Cost& best, const Cost& c)
        {
            best.cpu = juce::jmin (best.cpu, c.cpu);
            best.wall = juce::jmin (best.wall, c.wall);
        };

        for (int run = 0; run < (reportOnly ? 0 : repeats); ++run)
        {
            keepCheapest (p, measurePlugIn (bundle, input, 512));
            keepCheapest (r1, measureRenderer (plain));
            keepCheapest (r2, measureRenderer (toTarget));
            keepCheapest (r2trim, measureRenderer (toTargetTrimmed));
            const auto [f, l] = measureCeilingStage (input);
            keepCheapest (fine, f);
            keepCheapest (limit, l);
        }

        std::printf ("velvet-render cost, %.1f min of 44.1 kHz stereo 24-bit, demo settings, block 512, cheapest of %d runs\n",
                     minutes, repeats);
        std::printf ("load average before: %s, after: %s; %u hardware threads\n",
                     loadBefore.toRawUTF8(), loadAverage().toRawUTF8(), std::thread::hardware_concurrency());
        const auto row = [&] (const char* name, const Cost& c)
        {
            std::printf ("%-34s %9.2f %9.2f %9.2f %9.2f\n", name, c.cpu, c.wall, c.cpu / p.cpu, c.wall / p.wall);
        };

        const bool met = reportOnly || (r1.cpu <= 1.5 * p.cpu && r2.cpu <= 3.5 * p.cpu && r2.wall <= 2.0 * p.wall);

        if (! reportOnly)
        {
            std::printf ("%-34s %9s %9s %9s %9s\n", "", "CPU s", "wall s", "CPU/P", "wall/P");
            row ("P  plug-in over the decoded file", p);
            row ("R1 plain render to 24-bit", r1);
            row ("R2 render to -14 LUFS, -1 dBTP", r2);
            row ("R2 with --ceiling-mode trim", r2trim);
            row ("F  reconstructed peak of the file", fine);
            row ("L  true-peak limiter over the file", limit);
            std::printf ("goals: R1 <= 1.5 P (CPU) %s, R2 <= 3.5 P (CPU) %s, R2 <= 2 P (wall) %s\n",
                         r1.cpu <= 1.5 * p.cpu ? "met" : "MISSED", r2.cpu <= 3.5 * p.cpu ? "met" : "MISSED",
                         r2.wall <= 2.0 * p.wall ? "met" : "MISSED");
        }
        bool drawingMet = true;

        if (reportMinutes > 0.0)
        {
            // D: a long file with --report against the same run with
            // --gain-reduction (the second render that --report implies):
            // the difference is the report's own work, its measurements over
            // time, its spectra and its picture.
            const auto longInput = folder.getChildFile ("long-track.wav");
            writeInput (longInput, rate, juce::jmax (1, (int) std::lround (reportMinutes * 3.0)));
            auto withReport = plain;
            withReport[1] = longInput.getFullPathName().toStdString();
            auto withoutReport = withReport;
            withoutReport.push_back ("--gain-reduction");
            withReport.push_back ("--report");
            withReport.push_back (folder.getChildFile ("long.png").getFullPathName().toStdString());

            Cost reported { 1.0e9, 1.0e9 }, unreported = reported;
            double drawing = 1.0e9;
            for (int run = 0; run < repeats; ++run)
            {
                keepCheapest (unreported, measureRenderer (withoutReport));
                keepCheapest (reported, measureRenderer (withReport));
                drawing = juce::jmin (drawing, measureDrawing (longInput, juce::File (output), folder.getChildFile ("drawn.png")));
            }

            const Cost report { reported.cpu - unreported.cpu, reported.wall - unreported.wall };
            drawingMet = report.cpu <= 0.1 * reported.cpu;
            std::printf ("D  %.0f min: run with --report %.2f s CPU, %.2f s wall; with --gain-reduction %.2f s CPU, %.2f s wall\n",
                         reportMinutes, reported.cpu, reported.wall, unreported.cpu, unreported.wall);
            std::printf ("   the report's work %.2f s CPU (%.1f %% of the run), %.2f s wall (%.1f %%); the picture alone %.2f s CPU; goal <= 10 %% (CPU) %s\n",
                         report.cpu, 100.0 * report.cpu / reported.cpu, report.wall, 100.0 * report.wall / reported.wall,
                         drawing, drawingMet ? "met" : "MISSED");
        }

        if (keep)
            std::printf ("input and master kept in %s\n", folder.getFullPathName().toRawUTF8());
        else
            folder.deleteRecursively();

        return met && drawingMet ? 0 : 3;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "velvet_render_bench: %s\n", e.what());
        folder.deleteRecursively();
        return 1;
    }
}
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // As in the renderer: the main thread runs the message loop that the
    // VST3 hosting needs; the bench runs on a thread of its own.
    juce::ScopedJuceInitialiser_GUI juceSupport;
    int exitCode = 1;
    std::thread controller ([&]
    {
        exitCode = runBench (args);
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    controller.join();
    return exitCode;
}
