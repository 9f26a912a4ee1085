// velvet_soak: hosts the built VST3 bundle as a DAW would for minutes of audio.
//
// The audio thread renders at random sample rates (re-preparing between
// stretches) and random block sizes, automating random parameters every
// block. A second thread saves and restores the state and resets the
// program. The message thread creates and destroys the editor.
// At the end it reports the blocks processed, the worst block time against
// the real-time budget and every non-finite output sample; it fails (exit 1)
// on a non-finite sample or a plug-in that cannot be loaded. It stops after M
// minutes of audio or S seconds of running, whichever comes first.
//
//   velvet_soak [--minutes M] [--seconds S] [--seed N] [--plugin BUNDLE]
//
// The editor needs a desktop with a window manager: run it on a user's
// desktop or through scripts/with-desktop.sh.
#include "host/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

namespace
{
struct Options
{
    double minutes = 1.0e9;
    double seconds = 1.0e9;
    unsigned seed = 1;
    bool editor = true, control = true;
    juce::String bundle { VELVET_BUNDLE_PATH };
};

struct AudioFigures
{
    juce::int64 blocks = 0, samples = 0, nonFinite = 0, overBudget = 0, prepares = 0;
    double audioSeconds = 0.0;
    double worstRatio = 0.0, worstMs = 0.0, worstBudgetMs = 0.0;
    int worstBlock = 0;
    double worstRate = 0.0;
};

Options parse (const juce::StringArray& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto next = i + 1 < args.size() ? args[i + 1] : juce::String();
        if (a == "--minutes") { o.minutes = next.getDoubleValue(); ++i; }
        else if (a == "--seconds") { o.seconds = next.getDoubleValue(); ++i; }
        else if (a == "--no-editor") o.editor = false;
        else if (a == "--no-control") o.control = false;
        else if (a == "--seed") { o.seed = (unsigned) next.getIntValue(); ++i; }
        else if (a == "--plugin") { o.bundle = next; ++i; }
        else
        {
            std::fprintf (stderr, "velvet_soak: unknown argument '%s'\n"
                                  "usage: velvet_soak [--minutes M] [--seconds S] [--seed N] [--plugin BUNDLE] [--no-editor] [--no-control]\n", a.toRawUTF8());
            std::exit (2);
        }
    }
    if (! (o.minutes > 0.0 && o.seconds > 0.0) || (o.minutes >= 1.0e9 && o.seconds >= 1.0e9))
    {
        std::fprintf (stderr, "velvet_soak: give --minutes of audio or --seconds of running, a positive number\n");
        std::exit (2);
    }
    return o;
}

/** The audio thread: stretches of 2..20 s of audio at a random rate, each
    block of a random size up to the prepared size, random automation. */
using Clock = std::chrono::steady_clock;

AudioFigures renderAudio (juce::AudioPluginInstance& plugin, double totalSeconds, Clock::time_point deadline, unsigned seed)
{
    std::mt19937 rng (seed);
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int maxSizes[] = { 32, 64, 128, 256, 512, 1024, 2048 };
    auto& parameters = plugin.getParameters();

    AudioFigures f;
    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;
    double phase = 0.0;

    while (f.audioSeconds < totalSeconds && Clock::now() < deadline)
    {
        const double rate = rates[rng() % std::size (rates)];
        const int maxBlock = maxSizes[rng() % std::size (maxSizes)];
        plugin.releaseResources();
        plugin.setRateAndBufferSizeDetails (rate, maxBlock);
        plugin.prepareToPlay (rate, maxBlock);
        ++f.prepares;

        const double stretchEnd = f.audioSeconds + 2.0 + 18.0 * std::uniform_real_distribution<double> (0.0, 1.0) (rng);

        while (f.audioSeconds < stretchEnd && f.audioSeconds < totalSeconds && Clock::now() < deadline)
        {
            const int size = 1 + (int) (rng() % (unsigned) maxBlock);
            if (rng() % 4 == 0)
            {
                auto* p = parameters[(int) (rng() % (unsigned) parameters.size())];
                p->setValue (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
            }

            for (int i = 0; i < size; ++i)
            {
                phase += 2.0 * juce::MathConstants<double>::pi * 97.0 / rate;
                const float v = (float) (0.7 * std::sin (phase) + 0.25 * std::sin (31.0 * phase));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, -v);
            }

            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, size);
            const auto start = Clock::now();
            plugin.processBlock (view, midi);
            const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < size; ++i)
                    f.nonFinite += std::isfinite (view.getSample (ch, i)) ? 0 : 1;

            const double budgetMs = 1000.0 * size / rate;
            const double ratio = ms / budgetMs;
            f.overBudget += ratio > 1.0 ? 1 : 0;
            if (ratio > f.worstRatio)
            {
                f.worstRatio = ratio;
                f.worstMs = ms;
                f.worstBudgetMs = budgetMs;
                f.worstBlock = size;
                f.worstRate = rate;
            }

            ++f.blocks;
            f.samples += size;
            f.audioSeconds += size / rate;
        }
    }
    return f;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    const auto options = parse (args);

    juce::ScopedJuceInitialiser_GUI juceRunning;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, options.bundle);
    if (found.isEmpty())
    {
        std::fprintf (stderr, "velvet_soak: no VST3 plug-in in %s\n", options.bundle.toRawUTF8());
        return 1;
    }

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "velvet_soak: cannot load %s: %s\n", options.bundle.toRawUTF8(), error.toRawUTF8());
        return 1;
    }

    const auto wallStart = Clock::now();
    const auto deadline = wallStart + std::chrono::milliseconds ((juce::int64) std::min (options.seconds * 1000.0, 1.0e12));
    std::atomic<bool> audioDone { false };
    AudioFigures figures;
    std::thread audio ([&] {
        figures = renderAudio (*plugin, options.minutes * 60.0, deadline, options.seed);
        audioDone = true;
    });

    // The second thread: what a host's project code does while audio runs.
    std::atomic<int> stateRoundTrips { 0 }, programResets { 0 };
    std::thread control ([&] {
        std::mt19937 rng (options.seed + 1);
        while (! audioDone && options.control)
        {
            if (rng() % 3 == 0)
            {
                plugin->setCurrentProgram (0);
                ++programResets;
            }
            else
            {
                juce::MemoryBlock state;
                plugin->getStateInformation (state);
                plugin->setStateInformation (state.getData(), (int) state.getSize());
                ++stateRoundTrips;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5 + rng() % 40));
        }
    });

    // The message thread: the editor in a real window, opened and closed.
    int editorOpenings = 0;
    std::mt19937 rng (options.seed + 2);
    while (! audioDone)
    {
        if (! options.editor)
        {
            velvet::host::pumpMessages (50);
            continue;
        }
        if (std::unique_ptr<juce::AudioProcessorEditor> editor { plugin->createEditorIfNeeded() })
        {
            // In its own window on the desktop, as a host shows it.
            editor->setVisible (true);
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
            ++editorOpenings;
            velvet::host::pumpMessages (100 + (int) (rng() % 400));
            // Closed as a host closes it: the window goes with the editor.
            // (Taking the window away first leaves the framework's embedding
            // code to work on X windows that are already gone.)
        }
        velvet::host::pumpMessages (20 + (int) (rng() % 100));
    }

    audio.join();
    control.join();
    const double wallSeconds = std::chrono::duration<double> (Clock::now() - wallStart).count();
    plugin.reset();

    std::printf ("velvet_soak: %.1f min of audio in %.1f s (%.1fx real time), %lld blocks, %lld samples per channel, %lld prepares\n",
                 figures.audioSeconds / 60.0, wallSeconds, figures.audioSeconds / wallSeconds,
                 (long long) figures.blocks, (long long) figures.samples, (long long) figures.prepares);
    std::printf ("worst block: %.3f ms for %d samples at %.0f Hz, budget %.3f ms (%.0f %% of the budget); %lld blocks over budget\n",
                 figures.worstMs, figures.worstBlock, figures.worstRate, figures.worstBudgetMs, 100.0 * figures.worstRatio,
                 (long long) figures.overBudget);
    std::printf ("state round trips %d, program resets %d, editor openings %d\n",
                 stateRoundTrips.load(), programResets.load(), editorOpenings);
    std::printf ("non-finite output samples: %lld\n", (long long) figures.nonFinite);

    return figures.nonFinite == 0 ? 0 : 1;
}
