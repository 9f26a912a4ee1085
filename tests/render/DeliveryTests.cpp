// Delivery masters through the built bundle: loudness targets, true-peak
// ceilings and dither, each checked on the file as written by measurements
// made here, independently of the renderer.
#include "RenderTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace velvet::render::test;

namespace
{
std::string path (const juce::File& f) { return f.getFullPathName().toStdString(); }

// Holds the two programmes that more than one test masters. Each helper call writes its file again
// under a fixed name and returns the handle, so a test needs to call it just once and can reuse
// the result.
class DeliveryTest : public ScratchFolderTest
{
protected:
    DeliveryTest() : ScratchFolderTest ("velvet-delivery-test") {}

    RunResult render (const std::vector<std::string>& args) { return runRenderer (args, directory); }

    /** Six seconds of the demo programme around its first crash accent. */
    juce::File demoExcerpt()
    {
        const auto run = render ({ "--demo", "-o", path (file ("demo")), "--float" });
        // A fatal ASSERT compiles only in a function returning void, and this one returns a file.
        // A failed demo run is therefore recorded as a failure while the code carries on to the
        // read below.
        EXPECT_EQ (run.exitCode, 0) << run.err;
        const auto demo = readAudio (file ("demo/demo-original.wav"));
        // Frames 144000 to 431999, seconds 3 to 9. This counts on a demo at 48 kHz that has two
        // channels and lasts at least nine seconds.
        const int start = 3 * 48000, frames = 6 * 48000;
        const auto excerpt = file ("demo-excerpt.wav");
        writeWav (excerpt, 48000.0, 2, frames, [&] (int ch, int i) { return demo.getSample (ch, start + i); });
        return excerpt;
    }

    /** Four seconds of a quiet, dynamic programme: a soft passage, then
        loud bursts over a quiet bed, about -21 LUFS with 20 dB between the
        softest and the loudest moments. */
    juce::File quietDynamic()
    {
        const auto f = file ("quiet-dynamic.wav");
        writeWav (f, 48000.0, 2, 4 * 48000, [] (int ch, int i)
        {
            const auto t = i / 48000.0;
            // After the soft 1.5 s the bed is at 0.1, with bursts at 2.0 to 2.35 s and 3.0 to 3.35
            // s. At 1.5 s itself the remainder is 0.5, so the bed comes first. 0.5 against 0.05 is
            // a factor of ten, the 20 dB named above.
            const auto level = t < 1.5 ? 0.05f : (std::fmod (t, 1.0) < 0.35 ? 0.5f : 0.1f);
            return testProgramme (ch, i, 48000.0, level);
        });
        return f;
    }

};

/** Power of `x` at `hz` through a Hann window, by a direct DFT. */
double toneLevelDb (const juce::AudioBuffer<float>& audio, double hz, double rate)
{
    // Only channel 0 is measured. The level is not calibrated to full scale: a sine of amplitude 1
    // sums to about n / 4 through the window, so it reads near -12 dB. Compare the results with
    // each other, for equal lengths, and not with dBFS figures.
    const int n = audio.getNumSamples();
    const auto* x = audio.getReadPointer (0);
    double re = 0.0, im = 0.0;

    for (int i = 0; i < n; ++i)
    {
        // Without the window, a strong tone that does not fit a whole number of cycles would leak
        // into distant frequencies and hide the weak levels there.
        const auto w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / n);
        const auto phase = 2.0 * juce::MathConstants<double>::pi * hz * i / rate;
        re += w * x[i] * std::cos (phase);
        im -= w * x[i] * std::sin (phase);
    }

    // Dividing by n squared makes a tone's level independent of the length. The tiny addend keeps
    // the logarithm finite: pure silence reads -300 dB instead of minus infinity.
    return 10.0 * std::log10 ((re * re + im * im) / ((double) n * n) + 1.0e-30);
}
}

TEST_F (DeliveryTest, TargetsAndCeilingsAreMetOnTheFileAsWritten)
{
    // The settings go in front of the arguments common to all combinations, so each programme can
    // carry its own sound.
    struct Programme { const char* name; juce::File file; std::vector<std::string> settings; };
    const Programme programmes[] = {
        // The limiter's slowest release for both: trimmed to the ceiling, at
        // faster releases it pumps before the loud targets fit under -2 dBTP
        // (a clean refusal, tested below).
        { "demo", demoExcerpt(), { "--set", "weight=0.35", "--set", "heat=0.3", "--set", "air=0.25", "--set", "punch=0.3",
                                   "--set", "limiter_release=1000" } },
        { "quiet dynamic", quietDynamic(), { "--set", "limiter_release=1000" } },
    };

    // Two programmes, four targets and two ceilings make 16 masters. The inputs were written once,
    // when the array was built.
    for (const auto& programme : programmes)
        for (double target : { -23.0, -16.0, -14.0, -9.0 })
            for (double ceiling : { -1.0, -2.0 })
            {
                SCOPED_TRACE (testing::Message() << programme.name << ", " << target << " LUFS, " << ceiling << " dBTP");
                // Each combination writes to this same name. The fatal check of the exit code
                // below keeps a failed run from being judged on the master left by the one before.
                const auto output = file ("delivered.wav");
                auto args = programme.settings;
                args.insert (args.end(), { path (programme.file), "-o", path (output), "--json",
                                           "--target-lufs", std::to_string (target), "--ceiling", std::to_string (ceiling) });
                const auto run = render (args);
                ASSERT_EQ (run.exitCode, 0) << run.err;

                const auto [lufs, truePeak] = referenceLoudness (output);
                // The loudness may miss by 0.1 LU on either side, but the ceiling has no
                // tolerance: under -1 dBTP, a peak of -0.99 fails.
                EXPECT_NEAR (lufs, target, 0.1);
                EXPECT_LE (truePeak, ceiling);

                const auto summary = parseSummary (run.out);
                // A bound on the cost of the search: raising the number of renders it may take for
                // a hard target breaks this even when the master itself is right.
                EXPECT_LE ((int) summary["renders"], 8) << run.out;
                // No argument here sets limiter_enabled, yet the summary has to show the limiter
                // on when a target is given.
                EXPECT_TRUE ((bool) summary["limiter_enabled"]);
            }
}

TEST_F (DeliveryTest, ACeilingAloneTrimsOnlyWhatIsOver)
{
    const auto input = file ("hot.wav");
    writeWav (input, 48000.0, 2, 2 * 48000, [] (int ch, int i) { return testProgramme (ch, i, 48000.0, 0.5f); });

    struct Case { const char* ceiling; bool trims; };
    // "-0.0" parses to negative zero, which compares equal to 0, so that case asks for a peak at
    // full scale at most. It also checks that a value with a leading minus is not taken for an
    // option.
    for (auto c : { Case { "-1", true }, Case { "-0.0", true }, Case { "-20", true } })
    {
        SCOPED_TRACE (c.ceiling);
        // The 9 dB of input gain must leave peaks above even the 0 dBTP ceiling, because the check
        // on trim_db below expects a reduction in each case.
        const auto run = render ({ path (input), "-o", path (file ("trimmed.wav")), "--json", "--set", "in=9",
                                   "--set", "limiter_enabled=on", "--ceiling", c.ceiling, "--ceiling-mode", "trim" });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto summary = parseSummary (run.out);
        const auto [lufs, truePeak] = referenceLoudness (file ("trimmed.wav"));
        EXPECT_LE (truePeak, std::stod (c.ceiling));
        // The trim follows the stricter of BS.1770's peak and the converter's reconstruction.
        const auto judged = std::max (truePeak, (double) summary["output"]["reconstructed_peak_dbtp"]);
        // With the check above this brackets the result: for a ceiling of -1, the louder of the
        // two peaks has to lie above -1.1 dB.
        EXPECT_GT (judged, std::stod (c.ceiling) - 0.1) << "the trim takes no more than it must";
        EXPECT_LT ((double) summary["trim_db"], 0.0);
    }

    // Under the ceiling already: nothing is trimmed.
    const auto run = render ({ path (input), "-o", path (file ("quiet.wav")), "--json", "--set", "out=-12", "--ceiling", "-1" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // Compared exactly, since a programme below the ceiling must get no gain change at all, not
    // just a very small one.
    EXPECT_EQ ((double) parseSummary (run.out)["trim_db"], 0.0);
}

TEST_F (DeliveryTest, UnreachableShortAndSilentInputsWriteNothingUnlessBestEffort)
{
    const auto quiet = file ("whisper.wav");
    // A level of 0.002 is about 54 dB below 1.0, so quiet that a target of -6 LUFS cannot be
    // reached.
    writeWav (quiet, 48000.0, 2, 3 * 48000, [] (int ch, int i) { return testProgramme (ch, i, 48000.0, 0.002f); });
    writeWav (file ("silence.wav"), 48000.0, 2, 48000, [] (int, int) { return 0.0f; });
    // 9000 frames at 48 kHz last 0.1875 s, less than the single 0.4 s block that a gated loudness
    // measurement needs.
    writeWav (file ("blip.wav"), 48000.0, 2, 9000, [] (int ch, int i) { return testProgramme (ch, i, 48000.0); });

    struct Case { const char* name; const char* input; const char* target; const char* expected; };
    for (auto c : { Case { "out of reach", "whisper.wav", "-6", "out of reach" },
                    Case { "silence", "silence.wav", "-14", "silent" },
                    Case { "too short", "blip.wav", "-14", "shorter than 0.4 s" } })
    {
        SCOPED_TRACE (c.name);
        const auto run = render ({ path (file (c.input)), "-o", path (file ("never.wav")), "--target-lufs", c.target,
                                   "--report", path (file ("never.png")) });
        EXPECT_EQ (run.exitCode, 1);
        // A refusal is one line on the error stream, with no usage text or second message after
        // it.
        EXPECT_EQ (lineCount (run.err), 1) << run.err;
        EXPECT_NE (run.err.find (c.expected), std::string::npos) << run.err;
        // The three cases share these names and none may create them, so a file found here comes
        // from a refused run. The report is held to the same rule as the audio.
        EXPECT_FALSE (file ("never.wav").exists());
        EXPECT_FALSE (file ("never.png").exists());
    }

    // The input and target of the first refused case, now accepted: the exit code is 0 and a file
    // is written, but the output must still say that the target was missed.
    const auto run = render ({ path (quiet), "-o", path (file ("closest.wav")), "--target-lufs", "-6", "--best-effort" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_NE (run.out.find ("NOT met"), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("threshold -30.00 dB"), std::string::npos) << run.out;
    // No ceiling is passed in this run, so the limit of -1 dBTP has to come from the renderer's
    // own default, and best effort does not loosen it.
    EXPECT_LE (referenceLoudness (file ("closest.wav")).second, -1.0);
}

TEST_F (DeliveryTest, LongProgrammesAreSearchedFromAnExcerptAndStillMeetTheTarget)
{
    // Long enough for the excerpt: its predictions choose the two whole
    // renders of the first round; one more at most when both miss.
    const auto input = file ("long.wav");
    writeWav (input, 44100.0, 2, 160 * 44100, [] (int ch, int i)
    {
        const auto t = i / 44100.0;
        // Four cycles of 40 s, each with 15 s at 0.06 and 25 s at 0.2, about 10.5 dB apart. The
        // loudness of an excerpt thus depends on where it is taken, which puts the predictions to
        // the test.
        return testProgramme (ch, i, 44100.0, std::fmod (t, 40.0) < 15.0 ? 0.06f : 0.2f);
    }, 24);

    for (double target : { -18.0, -12.0 })
    {
        SCOPED_TRACE (testing::Message() << target << " LUFS");
        const auto output = file ("long-master.wav");
        const auto run = render ({ path (input), "-o", path (output), "--json", "--set", "weight=0.35", "--set", "air=0.25",
                                   "--target-lufs", std::to_string (target), "--ceiling", "-1" });
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto [lufs, truePeak] = referenceLoudness (output);
        EXPECT_NEAR (lufs, target, 0.1);
        EXPECT_LE (truePeak, -1.0);
        EXPECT_LE ((int) parseSummary (run.out)["renders"], 3) << run.out;
    }
}

TEST_F (DeliveryTest, ParallelSearchesEqualSerialOnes)
{
    // The second entry is only a name until the next line writes it. The two inputs differ in
    // rate, width and length, so anything shared by mistake between the parallel jobs would be
    // likely to show.
    const juce::File inputs[] = { quietDynamic(), file ("loud.wav") };
    writeWav (inputs[1], 44100.0, 1, 2 * 44100, [] (int ch, int i) { return testProgramme (ch, i, 44100.0, 0.6f); });

    // With several inputs the output is a folder, and each master keeps the name of its input
    // inside it.
    const auto batch = render ({ "-j", "2", "--target-lufs", "-12", "-o", path (file ("batch")), path (inputs[0]), path (inputs[1]) });
    ASSERT_EQ (batch.exitCode, 0) << batch.err;

    for (const auto& input : inputs)
    {
        ASSERT_EQ (render ({ "--target-lufs", "-12", path (input) }).exitCode, 0);
        // Without an output argument the master lands beside its input, with "-mastered" added to
        // the name.
        const auto alone = input.getSiblingFile (input.getFileNameWithoutExtension() + "-mastered.wav");
        // Compared byte for byte, so the search must settle on the same values either way, and any
        // dither and header data must repeat exactly from run to run.
        EXPECT_TRUE (file ("batch").getChildFile (input.getFileName()).hasIdenticalContentTo (alone)) << input.getFileName();
    }
}

TEST_F (DeliveryTest, DitheredSilenceIsNoiseOfOneLeastSignificantBitAndNoMore)
{
    writeWav (file ("silence.wav"), 48000.0, 2, 48000, [] (int, int) { return 0.0f; });

    struct Case { int bits; bool dither; };
    for (auto c : { Case { 16, true }, Case { 24, true }, Case { 16, false } })
    {
        SCOPED_TRACE (testing::Message() << c.bits << " bits, dither " << c.dither);
        std::vector<std::string> args { path (file ("silence.wav")), "-o", path (file ("floor.wav")), "--bits", std::to_string (c.bits) };
        if (! c.dither)
            args.push_back ("--no-dither");
        ASSERT_EQ (render (args).exitCode, 0);

        const auto out = readAudio (file ("floor.wav"));
        // One step of a signed word on a scale of -1 to 1: 2^-15 for 16 bits, 2^-23 for 24.
        const auto lsb = std::ldexp (1.0, 1 - c.bits);
        double sum = 0.0, largest = 0.0;
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const auto v = (double) out.getSample (ch, i);
                sum += v * v;
                largest = std::max (largest, std::abs (v));
            }

        // The 2.0 is the channel count of the stereo input, as the sum runs over both channels.
        // Dividing by the step lets one expected value serve both word lengths.
        const auto rmsLsb = std::sqrt (sum / (2.0 * out.getNumSamples())) / lsb;
        EXPECT_LE (largest, lsb * 1.0000001) << "nothing louder than one step";
        // Triangular dither spans one step either way. It passes +0.5 with a chance of 1/8 and
        // -0.5 with the same, so a quarter of the samples round to one step and the rest to zero:
        // the square root of 0.25 is 0.5.
        EXPECT_NEAR (rmsLsb, c.dither ? 0.5 : 0.0, 0.02) << "TPDF after rounding: 0.5 LSB RMS";
    }
}

TEST_F (DeliveryTest, DitherTurnsTheDistortionOfAVeryQuietToneIntoNoise)
{
    // -90 dBFS at 1 kHz is about one step of a 16-bit file: rounded alone it
    // becomes a near-square wave with strong odd harmonics; dithered, the
    // harmonics sink below the noise floor.
    const double rate = 48000.0;
    // 10^-4.5 is about 3.16e-5, against a 16-bit step of 3.05e-5.
    const auto amplitude = std::pow (10.0, -90.0 / 20.0);
    writeWav (file ("tone.wav"), rate, 1, 2 * 48000, [&] (int, int i)
    {
        return (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
    });

    for (bool dither : { true, false })
    {
        SCOPED_TRACE (dither ? "dithered" : "rounded");
        std::vector<std::string> args { path (file ("tone.wav")), "-o", path (file ("tone16.wav")), "--bits", "16" };
        if (! dither)
            args.push_back ("--no-dither");
        ASSERT_EQ (render (args).exitCode, 0);

        const auto out = readAudio (file ("tone16.wav"));
        juce::AudioBuffer<float> middle (1, 48000);
        // The second from 0.5 s to 1.5 s, clear of the start and end of the file. At 48000 frames,
        // any whole number of hertz completes whole cycles, so the tone and its harmonics do not
        // smear into the floor.
        middle.copyFrom (0, 0, out, 0, 24000, 48000);

        // The floor: the median level over bins away from the harmonics.
        std::vector<double> floor;
        // 1250, 1750, 2250 and so on up to 19750 Hz: each lies 250 Hz from the nearest multiple of
        // 500, so none falls on a harmonic of 1 kHz.
        for (double hz = 1250.0; hz < 20000.0; hz += 500.0)
            floor.push_back (toneLevelDb (middle, hz, rate));
        std::sort (floor.begin(), floor.end());
        // Entry 19 of 38. A median is not pulled up by a few stray bins, as a mean would be.
        const auto floorDb = floor[floor.size() / 2];

        EXPECT_GT (toneLevelDb (middle, 1000.0, rate), floorDb + 30.0) << "the tone itself survives";
        const auto loudestHarmonic = std::max ({ toneLevelDb (middle, 3000.0, rate), toneLevelDb (middle, 5000.0, rate),
                                                 toneLevelDb (middle, 7000.0, rate) });

        // The tone repeats every 48 samples, and so does its plain rounding error, which gathers
        // at multiples of 1 kHz. Dither breaks that repetition and spreads the error evenly. The
        // two limits stand 10 dB apart, so no result passes as both.
        if (dither)
            EXPECT_LT (loudestHarmonic, floorDb + 10.0) << "floor " << floorDb;
        else
            EXPECT_GT (loudestHarmonic, floorDb + 20.0) << "floor " << floorDb;
    }
}

TEST_F (DeliveryTest, FloatFilesAreWrittenWithoutDither)
{
    writeWav (file ("silence.wav"), 48000.0, 2, 4800, [] (int, int) { return 0.0f; });
    // Dither is not switched off here: choosing float output has to be enough. Any noise would
    // show, as the check below wants exact zeros in both channels.
    ASSERT_EQ (render ({ path (file ("silence.wav")), "-o", path (file ("float.wav")), "--float" }).exitCode, 0);
    const auto out = readAudio (file ("float.wav"));
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
}

TEST_F (DeliveryTest, TheJsonSaysWhetherTheTargetIsMetAndByHowMuchAMissFallsShort)
{
    const auto whisper = file ("whisper.wav");
    writeWav (whisper, 48000.0, 2, 3 * 48000, [] (int ch, int i) { return testProgramme (ch, i, 48000.0, 0.002f); });

    // A juce::var can hold the three answers: true, false, and void when no target was asked for.
    struct Case { const char* name; juce::File input; std::vector<std::string> options; juce::var met; bool shortfall; };
    for (const auto& c : { Case { "met", quietDynamic(), { "--target-lufs", "-16" }, true, false },
                           Case { "best-effort miss", whisper, { "--target-lufs", "-6", "--best-effort" }, false, true },
                           Case { "no target", whisper, {}, juce::var(), false } })
    {
        SCOPED_TRACE (c.name);
        auto args = c.options;
        args.insert (args.end(), { path (c.input), "-o", path (file ("out.wav")), "--json" });
        const auto run = render (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto summary = parseSummary (run.out);
        EXPECT_TRUE (summary["target_met"] == c.met) << run.out;
        // The shortfall appears only with a miss. It has to be absent or null, not zero, when the
        // target is met or none was given.
        ASSERT_EQ (! summary["target_shortfall_lu"].isVoid(), c.shortfall) << run.out;

        // Target minus measured loudness, so a master that is too quiet gives a positive figure:
        // one at -30 LUFS would fall short by 24. The -6.0 repeats the target of the one case that
        // misses, so change both together.
        if (c.shortfall)
            EXPECT_NEAR ((double) summary["target_shortfall_lu"], -6.0 - referenceLoudness (file ("out.wav")).first, 0.01);
    }
}

TEST_F (DeliveryTest, AnUnreachableTargetNamesWhatWouldReachItAndWritesNothing)
{
    // Trimmed to the ceiling, the plug-in's limiter at the default release
    // pumps before -10 LUFS fits under -2 dBTP; the slowest release reaches
    // it. (The true-peak limiter, the default, reaches -9 LUFS at either.)
    auto args = std::vector<std::string> { path (demoExcerpt()), "-o", path (file ("never.wav")), "--target-lufs", "-10", "--ceiling", "-2",
                                           "--ceiling-mode", "trim",
                                           "--set", "weight=0.35", "--set", "heat=0.3", "--set", "air=0.25", "--set", "punch=0.3" };
    auto run = render (args);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (lineCount (run.err), 1) << run.err;
    EXPECT_NE (run.err.find ("out of reach"), std::string::npos) << run.err;
    // The whole option is matched, since the advice is meant to work when copied to the command
    // line as it stands.
    EXPECT_NE (run.err.find ("the slowest limiter release reaches it: --set limiter_release=1000"), std::string::npos) << run.err;
    EXPECT_FALSE (file ("never.wav").exists());

    // Out of reach at any release: the loudest target within reach, which
    // then is met.
    const auto whisper = file ("whisper.wav");
    writeWav (whisper, 48000.0, 2, 3 * 48000, [] (int ch, int i) { return testProgramme (ch, i, 48000.0, 0.002f); });
    run = render ({ path (whisper), "-o", path (file ("never.wav")), "--target-lufs", "-6" });
    EXPECT_EQ (run.exitCode, 1);
    const auto advice = juce::String (run.err).fromFirstOccurrenceOf ("a target of ", false, false);
    // The text is empty if the marker was not found, so this stops the test before an empty string
    // is passed on as a target.
    ASSERT_TRUE (advice.contains ("LUFS or quieter is within reach")) << run.err;
    EXPECT_FALSE (file ("never.wav").exists());

    const auto reachable = advice.upToFirstOccurrenceOf (" LUFS", false, false).toStdString();
    // The printed number goes back in unchanged, so rounding it for the message must not push it
    // out of reach.
    run = render ({ path (whisper), "-o", path (file ("reached.wav")), "--target-lufs", reachable, "--json" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE ((bool) parseSummary (run.out)["target_met"]) << run.out;
}

TEST_F (DeliveryTest, TheSummaryNamesTheInputsFormatAndWarnsOfAClippedInput)
{
    // A sine driven 3.5 dB over full scale: flat tops in every word; the
    // same sine at -6 dBFS has none.
    const auto sine = [] (float gain) { return [gain] (int, int i) { return juce::jlimit (-1.0f, 1.0f, gain * std::sin (0.05f * (float) i)); }; };

    // At gain 1.5 the sine stays beyond full scale for about 33 samples at each crest, a clear
    // flat run. The 32-bit float format comes with both gains, so the warning has to follow the
    // samples and not the format.
    struct Case { int bits; const char* format; float gain; bool clipped; };
    for (const auto& c : { Case { 8, "8-bit", 1.5f, true }, Case { 16, "16-bit", 1.5f, true }, Case { 24, "24-bit", 0.5f, false },
                           Case { 32, "32-bit float", 1.5f, true }, Case { 32, "32-bit float", 0.5f, false } })
    {
        SCOPED_TRACE (testing::Message() << c.format << ", gain " << c.gain);
        writeWav (file ("in.wav"), 48000.0, 2, 48000, sine (c.gain), c.bits);

        const auto text = render ({ path (file ("in.wav")), "-o", path (file ("out.wav")), "--bits", "16" });
        ASSERT_EQ (text.exitCode, 0) << text.err;
        // For 24 bits this looks for ", 24-bit in, 16-bit out,". The leading comma and space keep
        // "8-bit" from matching the tail of a longer number.
        EXPECT_NE (text.out.find (std::string (", ") + c.format + " in, 16-bit out,"), std::string::npos) << text.out;
        EXPECT_EQ (text.out.find ("warning: the input is clipped") != std::string::npos, c.clipped) << text.out;

        const auto json = parseSummary (render ({ path (file ("in.wav")), "-o", path (file ("out.wav")), "--json" }).out);
        EXPECT_EQ (json["input_format"].toString(), juce::String (c.format));
        EXPECT_EQ ((int) json["input_clipped_runs"] > 0, c.clipped);
        // Other warnings may be in the list, so only those about clipping are counted, and a
        // clipped input must give exactly one, not one per channel or run.
        int inputWarnings = 0;
        for (const auto& w : *json["warnings"].getArray())
            inputWarnings += w.toString().startsWith ("the input is clipped") ? 1 : 0;
        EXPECT_EQ (inputWarnings, c.clipped ? 1 : 0) << json["warnings"].size();
    }
}
