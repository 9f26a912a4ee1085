// The delivery ceiling end to end: every written file of the ceiling table
// checked by the tests' own 16x reconstructions, by libebur128's 4x figure
// and by ffmpeg's ebur128 meter, in both ceiling modes at 44.1 and 48 kHz; the limit mode's time
// above 1 dB of gain reduction against a plain true-peak limiter; the
// command line's refusals.
#include "CeilingReferences.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace velvet::render::test;

namespace
{
std::string path (const juce::File& f) { return f.getFullPathName().toStdString(); }

class CeilingTableTest : public ScratchFolderTest
{
protected:
    CeilingTableTest() : ScratchFolderTest ("velvet-ceiling-test") {}

    juce::File writeProgramme (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate)
    {
        const auto f = file (name + ".wav");
        writeWav (f, rate, audio.getNumChannels(), audio.getNumSamples(), [&] (int ch, int i) { return audio.getSample (ch, i); });
        return f;
    }

    /** The JSON summaries of a run, one per line. */
    static std::vector<juce::var> summaries (const std::string& out)
    {
        std::vector<juce::var> result;
        for (const auto& line : juce::StringArray::fromLines (juce::String (out)))
            if (line.trim().isNotEmpty())
                result.push_back (juce::JSON::parse (line));
        return result;
    }
};

struct Case
{
    BrightProgramme programme;
    // Only the sine takes a phase; the other programmes ignore it.
    double phase;
    bool toTarget;   ///< -9 LUFS under the ceiling; the others only under the ceiling
};

// The sine's samples take 20 distinct phases, 2 pi / 20 = 0.314 apart. A shift of 0 puts samples
// on the crests, 0.157 puts the crests midway between two samples, where the sample values
// understate the wave most, and 0.08 lies about half-way between these cases.
const Case table[] = {
    { BrightProgramme::whiteNoise, 0.0, true },   { BrightProgramme::pinkShelf, 0.0, true },
    { BrightProgramme::brightSynth, 0.0, true },  { BrightProgramme::nearNyquist, 0.0, false },
    { BrightProgramme::nearNyquist, 0.08, false }, { BrightProgramme::nearNyquist, 0.157, false },
    { BrightProgramme::square, 0.0, false },
};

/** The share of samples, above -60 dBFS in `unlimited`, where the master is
    more than 1 dB below `unlimited` times the chain's constant gain. */
double shareAbove1dB (const juce::AudioBuffer<float>& unlimited, const juce::AudioBuffer<float>& master, double constantDb)
{
    // The constant gain is multiplied in as k, so it does not count as reduction. The limit of
    // 0.891 is 1 dB below that expected level.
    const auto k = std::pow (10.0, constantDb / 20.0), limit = std::pow (10.0, -1.0 / 20.0);
    // Samples are paired by index, so both files have to be aligned and the master at least as
    // long as the unlimited render. Every channel's samples are counted on their own.
    long counted = 0, reduced = 0;
    for (int ch = 0; ch < unlimited.getNumChannels(); ++ch)
        for (int i = 0; i < unlimited.getNumSamples(); ++i)
            if (std::abs (unlimited.getSample (ch, i)) >= 0.001f)
            {
                // Samples under 0.001 stay out of both counts: dividing by a value near zero would
                // make the ratio meaningless.
                ++counted;
                reduced += master.getSample (ch, i) / (unlimited.getSample (ch, i) * k) < limit ? 1 : 0;
            }
    return counted > 0 ? (double) reduced / (double) counted : 0.0;
}
} // namespace

TEST_F (CeilingTableTest, EveryWrittenFileStaysUnderTheCeilingByEveryIndependentMeter)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        std::vector<std::string> loud, quiet;
        for (const auto& c : table)
        {
            // The phase and the rate are part of the name, as the three sines share a programme
            // name and would overwrite one another. The second sine at 44.1 kHz becomes
            // sine_at_0_45_x_rate-0.080-44100.
            const auto name = juce::String (programmeName (c.programme)).replaceCharacters (" .,+", "____") + "-" + juce::String (c.phase, 3)
                            + "-" + juce::String ((int) rate);
            (c.toTarget ? loud : quiet).push_back (path (writeProgramme (name, makeBrightProgramme (c.programme, rate, 1.5, c.phase), rate)));
        }

        for (const char* mode : { "limit", "trim" })
            for (bool toTarget : { true, false })
            {
                // Each mode, goal and rate gets a folder of its own, since the same inputs are
                // rendered in both modes and would collide under the same names.
                const auto outputs = file (juce::String (mode) + "-" + (toTarget ? "target" : "ceiling") + "-" + juce::String ((int) rate));
                std::vector<std::string> args { "--json", "--ceiling", "-1", "--ceiling-mode", mode, "-j", "2", "-o", path (outputs) + "/" };
                if (toTarget)
                    args.insert (args.end(), { "--target-lufs", "-9", "--best-effort" });
                for (const auto& input : toTarget ? loud : quiet)
                    args.push_back (input);

                const auto run = runRenderer (args, directory);
                ASSERT_EQ (run.exitCode, 0) << run.err;

                for (const auto& summary : summaries (run.out))
                {
                    // The file is taken from the summary itself and not from its place in the
                    // list, so the checks do not depend on the order in which two parallel jobs
                    // report.
                    const auto written = juce::File (summary["output_file"].toString());
                    SCOPED_TRACE ((written.getFileName() + " (" + mode + ")").toStdString());
                    double fileRate = 0.0;
                    const auto audio = readAudio (written, &fileRate);
                    ASSERT_GT (audio.getNumSamples(), 0);

                    // The bands are checked one by one, not through the combined figure, so that a
                    // failure names the reconstruction that went over.
                    EXPECT_LE (reconstructedPeak16xDb (audio, ReferenceBand::sharp), -1.0);
                    EXPECT_LE (reconstructedPeak16xDb (audio, ReferenceBand::halfBand), -1.0);
                    EXPECT_LE (measureWithLibebur128 (audio, fileRate).truePeakDb, -1.0);
                    // A missing ffmpeg fails the test and does not skip the check, as the ceiling
                    // would otherwise pass with one meter fewer.
                    const auto byFfmpeg = ffmpegTruePeakDb (written);
                    ASSERT_TRUE (byFfmpeg.has_value()) << "ffmpeg did not run (scripts/setup.sh --tests installs it)";
                    EXPECT_LE (*byFfmpeg, -1.0);

                    EXPECT_TRUE ((bool) summary["ceiling_met"]);
                    EXPECT_EQ (summary["ceiling_mode"].toString(), juce::String (mode));
                    EXPECT_LE ((double) summary["output"]["true_peak_dbtp"], -1.0);
                    EXPECT_LE ((double) summary["output"]["reconstructed_peak_dbtp"], -1.0);
                    // Loudness is checked only for limit mode with a target. Trim mode with the
                    // same target is held to the ceiling alone.
                    if (toTarget && juce::String (mode) == "limit")
                        EXPECT_NEAR ((double) summary["output"]["integrated_lufs"], -9.0, 0.1);
                }
            }
    }
}

TEST_F (CeilingTableTest, TheLimitModeLimitsNoLongerThanAPlainTruePeakLimiter)
{
    // At -9 LUFS under -1 dBTP, the whole chain's time above 1 dB of gain
    // reduction (the plug-in's limiter and the renderer's) against a gain
    // and the reference limiter reaching the same loudness from the same
    // signal: what the plug-in makes of the input with its limiter off.
    const double rate = 44100.0;
    for (auto programme : { BrightProgramme::whiteNoise, BrightProgramme::pinkShelf, BrightProgramme::brightSynth })
    {
        SCOPED_TRACE (programmeName (programme));
        const auto input = writeProgramme ("programme", makeBrightProgramme (programme, rate, 6.0), rate);

        const auto unlimitedFile = file ("unlimited.wav"), masterFile = file ("master.wav");
        // Rendered without a target or ceiling, this file is both the base for the master's gain
        // reduction and the input of the reference limiter. Float samples can go above full scale
        // without clipping.
        ASSERT_EQ (runRenderer ({ path (input), "--float", "-o", path (unlimitedFile) }, directory).exitCode, 0);
        const auto run = runRenderer ({ path (input), "--target-lufs", "-9", "--ceiling", "-1", "--ceiling-mode", "limit",
                                        "--float", "--json", "-o", path (masterFile) }, directory);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto summary = parseSummary (run.out);
        const auto unlimited = readAudio (unlimitedFile), master = readAudio (masterFile);
        // A limiter that raises the signal by its threshold and a trim after it make up the
        // constant gain: a threshold of -12 dB and a trim of -0.5 dB would give 11.5 dB. What the
        // master lacks beyond that counts as limiting.
        const auto share = shareAbove1dB (unlimited, master, -(double) summary["limiter_threshold_db"] + (double) summary["trim_db"]);
        EXPECT_LE (reconstructedPeak16xDb (master), -1.0);

        // The reference, its gain searched to the same loudness.
        const auto peaks = reconstructedPeaks16x (unlimited);
        double low = -10.0, high = 40.0, referenceShare = 0.0;
        juce::AudioBuffer<float> limited;
        // A bisection over 50 dB, with a first try at 15 dB. It relies on more input gain giving
        // more loudness, and stops within 0.01 LU of the target, or after 40 steps.
        for (int step = 0; step < 40; ++step)
        {
            const auto gainDb = 0.5 * (low + high);
            const auto gains = referenceLimit (unlimited, peaks, std::pow (10.0, gainDb / 20.0), rate, -1.0, limited);
            const auto lufs = measureWithLibebur128 (limited, rate).lufs;
            // Kept from the latest gain tried, so after the loop it belongs to the loudness match.
            // It counts frames, as the reference has one gain for both channels.
            referenceShare = shareBelow (gains, 1.0);
            (lufs < -9.0 ? low : high) = gainDb;
            if (std::abs (lufs + 9.0) < 0.01)
                break;
        }

        // A few samples either way are not a share.
        EXPECT_LE (share, 1.5 * referenceShare + 0.0005) << "limit mode " << share << ", reference " << referenceShare;
        // With a reference share of 2 %, the bound above allows the limit mode 3.05 %. The fixed
        // part, 0.0005, is about 265 of the 529200 samples in 6 s of stereo, and matters when the
        // reference hardly limits at all.
        std::printf ("%s: limit mode %.2f %%, reference %.2f %%\n", programmeName (programme), 100.0 * share, 100.0 * referenceShare);
    }
}

TEST_F (CeilingTableTest, CeilingsOutOfRangeAndAModeWithoutACeilingAreRefused)
{
    const auto input = writeProgramme ("in", makeBrightProgramme (BrightProgramme::brightSynth, 44100.0, 0.5), 44100.0);
    const auto output = file ("out.wav");

    // The first three ceilings lie outside the accepted range, one of them combined with a
    // loudness target. The next two name a mode without a ceiling, and the last pairs a valid
    // ceiling with an unknown mode.
    const std::vector<std::vector<std::string>> refused {
        { "--ceiling", "0.5" },
        { "--ceiling", "-20.5" },
        { "--target-lufs", "-14", "--ceiling", "1" },
        { "--ceiling-mode", "limit" },
        { "--ceiling-mode", "trim", "--set", "limiter_enabled=on" },
        { "--ceiling", "-1", "--ceiling-mode", "loud" },
    };

    // Each case is copied, as the input and output arguments are added to it.
    for (auto args : refused)
    {
        args.insert (args.end(), { path (input), "-o", path (output) });
        const auto run = runRenderer (args, directory);
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        SCOPED_TRACE (line);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_EQ (lineCount (run.err), 1) << run.err;
        // All cases name the same output file, so a file written by one wrongly accepted case
        // makes the later ones fail here too; the first failure is the one to look at.
        EXPECT_FALSE (output.exists());
    }
}
