// The delivery ceiling on bright and dynamic material, at -9 LUFS under a
// -1 dBTP ceiling, 44.1 kHz stereo:
//   - the written file's true peak by the renderer's summary, by ffmpeg's
//     ebur128 meter (when ffmpeg is installed) and by the tests' long 16x
//     reconstruction;
//   - the share of time the whole chain spends above 1 dB of gain reduction,
//     in each ceiling mode, against a plain true-peak limiter (the tests'
//     reference) reaching the same loudness under the same ceiling from the
//     same signal;
//   - the loudness range kept;
//   - the cost of the ceiling's finer measurement and of the limiter, in
//     CPU seconds per minute of stereo audio.
// `--before PATH` measures a renderer that has no --ceiling-mode (trim only).
#include "CeilingReferences.h"
#include "delivery/TruePeakLimiter.h"
#include "measure/ConverterReconstruction.h"

#include <ebur128.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <cstdio>
#include <ctime>

using namespace velvet::render;
using namespace velvet::render::test;

namespace
{
struct Options
{
    juce::String renderer = VELVET_RENDER_EXE;
    bool before = false;
    double seconds = 20.0;
    int only = -1;   ///< one programme of the four, 0..3
};

juce::String run (const juce::StringArray& args, int* exitCode = nullptr)
{
    juce::ChildProcess child;
    if (! child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    const auto out = child.readAllProcessOutput();
    child.waitForProcessToFinish (600000);
    if (exitCode != nullptr)
        *exitCode = (int) child.getExitCode();
    return out;
}

void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                          (unsigned) audio.getNumChannels(), 32, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

double loudness (const juce::AudioBuffer<float>& audio, double rate)
{
    auto* state = ebur128_init ((unsigned) audio.getNumChannels(), (unsigned long) rate, EBUR128_MODE_I);
    std::vector<float> frames ((size_t) audio.getNumChannels() * 4096);
    for (int start = 0; start < audio.getNumSamples(); start += 4096)
    {
        const int n = std::min (4096, audio.getNumSamples() - start);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                frames[(size_t) (i * audio.getNumChannels() + ch)] = audio.getSample (ch, start + i);
        ebur128_add_frames_float (state, frames.data(), (size_t) n);
    }
    double lufs = 0.0;
    ebur128_loudness_global (state, &lufs);
    ebur128_destroy (&state);
    return lufs;
}

/** The share of samples (above -60 dBFS in the unlimited signal) where the
    chain's gain, master / (unlimited x the constant gains), is more than 1 dB
    below the constant gains. */
double chainShareAbove1dB (const juce::AudioBuffer<float>& unlimited, const juce::AudioBuffer<float>& master, double constantDb)
{
    const auto k = std::pow (10.0, constantDb / 20.0), limit = std::pow (10.0, -1.0 / 20.0);
    long counted = 0, reduced = 0;
    for (int ch = 0; ch < unlimited.getNumChannels(); ++ch)
        for (int i = 0; i < unlimited.getNumSamples(); ++i)
        {
            const auto u = unlimited.getSample (ch, i);
            if (std::abs (u) < 0.001f)
                continue;
            ++counted;
            if (master.getSample (ch, i) / (u * k) < limit)
                ++reduced;
        }
    return counted > 0 ? (double) reduced / (double) counted : 0.0;
}

struct ModeResult
{
    double rendererPeak = 0.0, rendererReconstructed = std::nan (""), ffmpegPeak = 0.0, reference16x = 0.0;
    double lufs = 0.0, range = 0.0, share = 0.0;
};

juce::StringArray joined (juce::StringArray a, const juce::StringArray& b)
{
    a.addArray (b);
    return a;
}

double cpuSeconds() { return (double) std::clock() / CLOCKS_PER_SEC; }
} // namespace

int main (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--before" && i + 1 < argc) { options.renderer = argv[++i]; options.before = true; }
        else if (arg == "--seconds" && i + 1 < argc) options.seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--only" && i + 1 < argc) options.only = juce::String (argv[++i]).getIntValue();
        else { std::fprintf (stderr, "usage: velvet_ceiling_bench [--before RENDERER] [--seconds S] [--only 0..3]\n"); return 2; }
    }

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velvet-ceiling-bench");
    folder.createDirectory();
    const double rate = 44100.0;
    const juce::StringArray common { "--plugin", VELVET_BUNDLE_PATH };

    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    std::printf ("%s, %.0f s each at 44.1 kHz stereo, -9 LUFS / -1 dBTP\n", options.before ? "before (trim only)" : "after", options.seconds);
    std::printf ("%-24s %-6s %9s %9s %9s %9s %8s %7s %7s %9s\n", "programme", "mode", "summary", "recon 8x", "ffmpeg", "16x", "LUFS", "LRA", "in LRA", ">1 dB GR");

    int index = -1;
    for (auto programme : { BrightProgramme::whiteNoise, BrightProgramme::pinkShelf, BrightProgramme::brightSynth, BrightProgramme::dynamicSynth })
    {
        if (++index != options.only && options.only >= 0)
            continue;

        const auto input = folder.getChildFile ("input.wav");
        writeFloatWav (input, makeBrightProgramme (programme, rate, options.seconds), rate);

        // What the plug-in makes of it with the limiter off: what the limiters see.
        const auto unlimitedFile = folder.getChildFile ("unlimited.wav");
        unlimitedFile.deleteFile();
        run (joined ({ options.renderer, input.getFullPathName(), "--float", "-o", unlimitedFile.getFullPathName() }, common));
        const auto unlimited = readWav (unlimitedFile);

        for (const auto& mode : options.before ? juce::StringArray { "trim" } : juce::StringArray { "trim", "limit" })
        {
            ModeResult r;
            // --best-effort: where -9 LUFS is out of reach the closest master
            // is measured, and its loudness shows how far it stays.
            juce::StringArray args { options.renderer, input.getFullPathName(), "--target-lufs", "-9", "--ceiling", "-1", "--json", "--best-effort" };
            args.addArray (common);
            if (! options.before)
                args.addArray ({ "--ceiling-mode", mode });

            // The default 24-bit file, for the ceiling.
            const auto written = folder.getChildFile ("master-" + mode + ".wav");
            written.deleteFile();
            auto summary = juce::JSON::parse (run (joined (args, { "-o", written.getFullPathName() })));
            r.rendererPeak = summary["output"]["true_peak_dbtp"];
            if (summary["output"].hasProperty ("reconstructed_peak_dbtp"))
                r.rendererReconstructed = summary["output"]["reconstructed_peak_dbtp"];
            r.lufs = summary["output"]["integrated_lufs"];
            r.range = summary["output"]["loudness_range_lu"];
            const double inputRange = summary["input"]["loudness_range_lu"];
            r.ffmpegPeak = ffmpegTruePeakDb (written).value_or (std::nan (""));
            r.reference16x = reconstructedPeak16xDb (readWav (written));

            // A float file of the same master, for the chain's gain.
            const auto floatFile = folder.getChildFile ("master-float.wav");
            floatFile.deleteFile();
            summary = juce::JSON::parse (run (joined (args, { "--float", "-o", floatFile.getFullPathName() })));
            const double threshold = summary["limiter_threshold_db"];
            const double trim = summary["trim_db"];
            r.share = chainShareAbove1dB (unlimited, readWav (floatFile), -threshold + trim);

            std::printf ("%-24s %-6s %9.2f %9.2f %9.2f %9.2f %8.2f %7.1f %7.1f %8.1f%%\n", programmeName (programme), mode.toRawUTF8(),
                         r.rendererPeak, r.rendererReconstructed, r.ffmpegPeak, r.reference16x, r.lufs, r.range, inputRange, 100.0 * r.share);
        }

        // The reference: a gain before a plain true-peak limiter, searched to
        // -9 LUFS; with its own 100 ms release and with the renderer's 50 ms.
        const auto peaks = reconstructedPeaks16x (unlimited);
        for (double release : { 0.1, 0.05 })
        {
            double low = -20.0, high = 40.0, share = 0.0, lufs = 0.0;
            juce::AudioBuffer<float> limited;
            for (int step = 0; step < 40 && high - low > 0.001; ++step)
            {
                const auto gainDb = 0.5 * (low + high);
                const auto gains = referenceLimit (unlimited, peaks, std::pow (10.0, gainDb / 20.0), rate, -1.0, limited, release);
                lufs = loudness (limited, rate);
                share = shareBelow (gains, 1.0);
                (lufs < -9.0 ? low : high) = gainDb;
                if (std::abs (lufs + 9.0) < 0.005)
                    break;
            }
            std::printf ("%-24s %-6s %9s %9s %9s %9.2f %8.2f %7s %7s %8.1f%%\n", programmeName (programme), release > 0.07 ? "ref" : "ref50",
                         "", "", "", reconstructedPeak16xDb (limited), lufs, "", "", 100.0 * share);
        }
    }

    // The finer check's cost: the reconstruction's peak of a loud master and
    // the limiter, per minute of stereo audio.
    auto loud = makeBrightProgramme (BrightProgramme::brightSynth, rate, 60.0);
    loud.applyGain (3.0f);
    auto start = cpuSeconds();
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        peak = std::max (peak, reconstructedPeak (loud.getReadPointer (ch), (size_t) loud.getNumSamples()));
    const auto measureCost = cpuSeconds() - start;
    start = cpuSeconds();
    limitTruePeaks ({ loud.getWritePointer (0), loud.getWritePointer (1) }, (size_t) loud.getNumSamples(), rate, -1.0);
    const auto limitCost = cpuSeconds() - start;
    std::printf ("\ncost per minute of loud stereo audio: reconstructed peak %.3f CPU s, true-peak limiter %.3f CPU s (peak %.2f dB)\n",
                 measureCost, limitCost, 20.0 * std::log10 (peak));
    return 0;
}
