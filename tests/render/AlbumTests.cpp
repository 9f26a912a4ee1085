// Albums through the built bundle: one loudness for the album as a whole,
// the tracks' levels kept, and gapless albums that equal the render of
// their joined inputs.
#include "RenderTestSupport.h"

#include <juce_graphics/juce_graphics.h>
#include <ebur128.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

using namespace velvet::render::test;

namespace
{
// The renderer and the helpers here take arguments as std::string, while the scratch files are
// juce::File objects.
std::string path (const juce::File& f) { return f.getFullPathName().toStdString(); }

/** Loudness of several files played one after the other as one programme,
    by libebur128. */
double albumLoudness (const std::vector<juce::File>& files)
{
    // The state is made from the first file read, so the list must not be empty, and every further
    // file must share the first one's channel count and rate: nothing here makes a new state when
    // they differ.
    ebur128_state* state = nullptr;

    for (const auto& f : files)
    {
        double rate = 0.0;
        const auto audio = readAudio (f, &rate);
        if (state == nullptr)
            state = ebur128_init ((unsigned int) audio.getNumChannels(), (unsigned long) rate, EBUR128_MODE_I);

        // All files go into one state, so the gating works on the whole album. Averaging a
        // loudness per file would give another figure, as a quiet track could then pass a gate
        // that the louder tracks would have raised above it.
        addToLibebur128 (*state, audio);
    }

    double loudness = 0.0;
    ebur128_loudness_global (state, &loudness);
    ebur128_destroy (&state);
    return loudness;
}

class AlbumTest : public ScratchFolderTest
{
protected:
    AlbumTest() : ScratchFolderTest ("velvet-album-test") {}

    RunResult render (const std::vector<std::string>& args) { return runRenderer (args, directory); }

    /** A continuous programme: loud bursts whose decays the limiter is still
        releasing from where the tracks will be cut. */
    static float continuous (int channel, int frame)
    {
        const auto t = frame / 48000.0;
        // Each 1.3 s holds a 0.2 s burst at 0.9 and then 1.1 s at 0.2, so the bursts end at 0.2 s,
        // 1.5 s, 2.8 s and so on. The value depends only on the absolute frame, which lets a track
        // and the joined file produce identical samples.
        const auto swell = std::fmod (t, 1.3) < 0.2 ? 0.9f : 0.2f;
        return testProgramme (channel, frame, 48000.0, swell);
    }

    /** The continuous programme cut into tracks of these lengths (frames),
        and the joined file; returns the tracks. */
    std::vector<juce::File> cutProgramme (const std::vector<int>& lengths)
    {
        std::vector<juce::File> tracks;
        // The frame in the joined programme where the next track begins. Lengths of 72960, 62400
        // and 40000 give starts of 0, 72960 and 135360, and leave the joined length of 175360 here
        // after the loop.
        int start = 0;

        for (size_t i = 0; i < lengths.size(); ++i)
        {
            tracks.push_back (file ("track" + juce::String ((int) i + 1) + ".wav"));
            // The lambda copies the start before the line below advances it, so frame k of this
            // track is frame start + k of the programme.
            writeWav (tracks.back(), 48000.0, 2, lengths[i], [=] (int ch, int k) { return continuous (ch, start + k); });
            start += lengths[i];
        }

        writeWav (file ("joined.wav"), 48000.0, 2, start, [] (int ch, int k) { return continuous (ch, k); });
        return tracks;
    }
};
}

TEST_F (AlbumTest, AlbumMeetsTheTargetAsAWholeAndKeepsTheTracksLevels)
{
    // Three programmes 4 and 8 dB apart.
    std::vector<juce::File> inputs;
    // The gains give 20 log10 (0.16 / 0.1) = 4.1 dB and 20 log10 (0.25 / 0.1) = 8.0 dB over the
    // soft file. Spread this far, the tracks cannot each be at the target while their distances
    // are kept, so the test tells album loudness from track loudness.
    for (auto [name, gain] : { std::pair { "soft.wav", 0.1f }, std::pair { "middle.wav", 0.16f }, std::pair { "loud.wav", 0.25f } })
    {
        inputs.push_back (file (name));
        writeWav (inputs.back(), 48000.0, 2, 5 * 48000, [gain] (int ch, int i) { return testProgramme (ch, i, 48000.0, gain); });
    }

    const auto run = render ({ path (inputs[0]), path (inputs[1]), path (inputs[2]), "--album", "--target-lufs", "-14",
                               "-o", path (file ("mastered")), "--json" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // Each track is expected in the output folder under its input's name, and the list keeps the
    // input order that the album measurement and the comparisons by index need.
    std::vector<juce::File> outputs;
    for (const auto& input : inputs)
        outputs.push_back (file ("mastered").getChildFile (input.getFileName()));

    EXPECT_NEAR (albumLoudness (outputs), -14.0, 0.1);

    // Levels are compared as distances from the first track, so the gain common to the album
    // cancels out. The loud track, some 8 dB above the soft one at the input, must still be so at
    // the output within 0.5 dB.
    const auto inputReference = referenceLoudness (inputs[0]).first;
    const auto outputReference = referenceLoudness (outputs[0]).first;

    // The summaries are matched by position: line i must belong to input i, and the album's line
    // follows them at index 3.
    const auto lines = juce::StringArray::fromLines (run.out);

    for (size_t i = 0; i < outputs.size(); ++i)
    {
        SCOPED_TRACE (outputs[i].getFileName());
        const auto [lufs, truePeak] = referenceLoudness (outputs[i]);
        EXPECT_NEAR (lufs - outputReference, referenceLoudness (inputs[i]).first - inputReference, 0.5);
        EXPECT_LE (truePeak, -1.0);

        // The renderer's own meter reads the album's files as libebur128 does.
        const auto summary = juce::JSON::parse (lines[(int) i]);
        EXPECT_NEAR ((double) summary["output"]["integrated_lufs"], lufs, 0.01);
        EXPECT_NEAR ((double) summary["output"]["true_peak_dbtp"], truePeak, 0.01);
    }

    // One JSON line per track and one for the album.
    EXPECT_EQ (lineCount (run.out), 4) << run.out;
    const auto albumLine = juce::JSON::parse (juce::StringArray::fromLines (run.out)[3]);
    EXPECT_NEAR ((double) albumLine["output_integrated_lufs"], -14.0, 0.1) << run.out;
}

TEST_F (AlbumTest, GaplessTracksJoinedEqualTheRenderOfTheJoinedInput)
{
    // Cuts 20 ms after a burst's end (1.5 s, 2.8 s): the limiter is releasing there.
    const auto tracks = cutProgramme ({ 72960, 62400, 40000 });
    // Float files, and integer files whose dither runs on across the cuts
    // as in one file.
    for (auto [block, format] : { std::pair { "512", "--float" }, std::pair { "100", "--float" },
                                  std::pair { "512", "--bits=24" }, std::pair { "100", "--bits=24" },
                                  std::pair { "512", "--bits=16" }, std::pair { "100", "--bits=16" } })
    {
        SCOPED_TRACE (testing::Message() << "block " << block << ", " << format);
        // Both renders get the same settings and block size, so a difference can come only from
        // the cutting. The limiter is switched on because its gain has to carry over from one
        // track to the next.
        const std::vector<std::string> settings { format, "--set", "limiter_enabled=on", "--set", "limiter_threshold=-8" };
        auto args = std::vector<std::string> { path (tracks[0]), path (tracks[1]), path (tracks[2]), "--gapless",
                                               "-o", path (file ("gapless")), "--block", block };
        args.insert (args.end(), settings.begin(), settings.end());
        auto run = render (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        args = { path (file ("joined.wav")), "-o", path (file ("joined-out.wav")), "--block", block };
        args.insert (args.end(), settings.begin(), settings.end());
        run = render (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto whole = readAudio (file ("joined-out.wav"));
        int at = 0;
        for (const auto& track : tracks)
        {
            const auto part = readAudio (file ("gapless").getChildFile (track.getFileName()));
            // Each output must be as long as its own input. Equal totals alone would let a cut
            // move, and the offset into the joined render below relies on these lengths.
            ASSERT_EQ (part.getNumSamples(), readAudio (track).getNumSamples());

            // The bytes are compared, without a tolerance, so even a last-bit difference in the
            // limiter's state or in the dither fails.
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (part.getReadPointer (ch), whole.getReadPointer (ch, at), sizeof (float) * (size_t) part.getNumSamples()), 0)
                    << track.getFileName() << " differs from the joined render";

            at += part.getNumSamples();
        }

        // Across each cut the master steps no more than the programme does
        // around it.
        for (int cut : { 72960, 135360 })
        {
            // The window is 4800 frames, 100 ms, either side of the cut. The step from frame cut -
            // 1 to frame cut is left out of the surroundings, as it would otherwise set the very
            // bound it is held to.
            float around = 0.0f, across = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = cut - 4800; i < cut + 4800; ++i)
                    if (i != cut)
                        around = juce::jmax (around, std::abs (whole.getSample (ch, i) - whole.getSample (ch, i - 1)));

                across = juce::jmax (across, std::abs (whole.getSample (ch, cut) - whole.getSample (ch, cut - 1)));
            }

            EXPECT_LE (across, around) << "cut at " << cut;
        }

        // The next round has to write its own tracks; files left from this one could otherwise be
        // compared in their place.
        file ("gapless").deleteRecursively();
    }
}

TEST_F (AlbumTest, AlbumOrGaplessOfOneFileIsAPlainRender)
{
    const auto input = file ("one.wav");
    writeWav (input, 48000.0, 2, 48000, [] (int ch, int i) { return testProgramme (ch, i, 48000.0); });

    const auto plain = render ({ path (input), "-o", path (file ("plain.wav")), "--float", "--json" });
    ASSERT_EQ (plain.exitCode, 0) << plain.err;

    for (auto option : { "--album", "--gapless" })
    {
        SCOPED_TRACE (option);
        // With a single input, the output argument names a file and not a folder, and the album's
        // own JSON line is absent, hence one line below where three tracks give four.
        const auto run = render ({ path (input), option, "-o", path (file ("album.wav")), "--float", "--json" });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (lineCount (run.out), 1) << run.out;

        const auto a = readAudio (file ("plain.wav")), b = readAudio (file ("album.wav"));
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()), 0);
    }
}

TEST_F (AlbumTest, ReportDrawsEveryTrackAndTheAlbum)
{
    const auto tracks = cutProgramme ({ 48000, 60000 });
    const auto run = render ({ path (tracks[0]), path (tracks[1]), "--album", "--target-lufs", "-16", "-o", path (file ("out")),
                               "--report", path (file ("report.png")) });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // The listing is compared as a whole, so an extra or missing file fails: two tracks, a picture
    // for each, and one for the album.
    EXPECT_EQ (fileNames (file ("out")), juce::StringArray ({ "album.png", "track1.png", "track1.wav", "track2.png", "track2.wav" }));
    EXPECT_NE (run.out.find ("target: -16.0 LUFS for the album, met"), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("album of 2 tracks"), std::string::npos) << run.out;

    // An unreadable or missing picture loads as a null image of width and height 0, so the size
    // checks also prove that the file decodes.
    const auto picture = juce::ImageFileFormat::loadFrom (file ("out/album.png"));
    EXPECT_EQ (picture.getWidth(), 1600);
    EXPECT_EQ (picture.getHeight(), 900);
}
