// velvet-render's failures: each is one line on stderr, a non-zero exit, and
// nothing left in the output folder.
#include "RenderTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

using namespace velvet::render::test;

namespace
{
struct ErrorCase
{
    const char* name;
    std::vector<std::string> args;   ///< "@" is replaced by the test folder
    const char* expected;            ///< part of the one-line message
    bool withBundle = true;
};

juce::MemoryBlock stateWithRoot (const char* root)
{
    juce::XmlElement xml (root);
    xml.createNewChildElement ("PARAM")->setAttribute ("id", "weight");
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (xml, data);
    return data;
}

// A WAV file built byte by byte, so that its header can lie.
juce::MemoryBlock wavBytes (int channels, int rate, int bits, bool isFloat, const juce::MemoryBlock& data,
                            juce::uint32 declaredDataSize)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (declaredDataSize + 36));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) (isFloat ? 3 : 1));
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * channels * bits / 8);
    out.writeShort ((short) (channels * bits / 8));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) declaredDataSize);
    out.write (data.getData(), data.getSize());
    return out.getMemoryBlock();
}

class RenderErrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        directory = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getNonexistentChildFile ("velvet-render-errors", "", false);
        ASSERT_TRUE (directory.createDirectory().wasOk());

        writeWav (directory.getChildFile ("good.wav"), 48000.0, 2, 4800, [] (int ch, int i) { return testProgramme (ch, i, 48000.0); });
        writeWav (directory.getChildFile ("surround.wav"), 48000.0, 3, 4800, [] (int ch, int i) { return testProgramme (ch, i, 48000.0); });
        writeWav (directory.getChildFile ("good44.wav"), 44100.0, 2, 4410, [] (int ch, int i) { return testProgramme (ch, i, 44100.0); });
        writeWav (directory.getChildFile ("mono.wav"), 48000.0, 1, 4800, [] (int ch, int i) { return testProgramme (ch, i, 48000.0); });

        juce::Random random (7);
        juce::MemoryBlock junk (2000);
        for (size_t i = 0; i < junk.getSize(); ++i)
            junk[i] = (char) random.nextInt (256);
        directory.getChildFile ("junk.wav").replaceWithData (junk.getData(), junk.getSize());

        juce::MemoryBlock good;
        directory.getChildFile ("good.wav").loadFileAsData (good);
        directory.getChildFile ("cut.wav").replaceWithData (good.getData(), 30);

        juce::MemoryBlock floats;
        for (float v : { 0.5f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f })
            floats.append (&v, sizeof v);
        const auto withNaN = wavBytes (2, 48000, 32, true, floats, (juce::uint32) floats.getSize());
        directory.getChildFile ("nan.wav").replaceWithData (withNaN.getData(), withNaN.getSize());
        const auto overlong = wavBytes (2, 48000, 16, false, juce::MemoryBlock (400, true), 0x7ffffff0u);
        directory.getChildFile ("overlong.wav").replaceWithData (overlong.getData(), overlong.getSize());
        // Cue points after the audio, their chunk claiming a gigabyte: the
        // framework would allocate and walk it all.
        auto bigCue = wavBytes (2, 48000, 16, false, juce::MemoryBlock (400, true), 400);
        juce::MemoryOutputStream cue;
        cue.write ("cue ", 4);
        cue.writeInt (0x40000000);
        cue.writeInt (0x01000000);
        bigCue.append (cue.getData(), cue.getDataSize());
        directory.getChildFile ("big-cue.wav").replaceWithData (bigCue.getData(), bigCue.getSize());
        // An AIFF header whose bit depth makes one frame larger than the
        // framework's read buffer: its reader would spin without reading.
        const char deepFrames[] = "\x46\x4f\x52\x4d\x00\x00\x21\x2e\x41\x49\x46\x46\x43\x4f\x4d\x4d\x00\x00\x00\x12\x00\x02\x00\x00\x00\x40\x92\x10\x40\x0e\xac\x40\x00\x00\xfe\xff\xff\xff\x2a\x53";
        directory.getChildFile ("deep-frames.aiff").replaceWithData (deepFrames, sizeof deepFrames - 1);
        // A stereo AIFF of 2-bit samples: its frames would take no bytes, and
        // the framework's reader divides by their size.
        const char thinFrames[] = "FORM\x00\x00\x00\x40" "AIFF" "COMM\x00\x00\x00\x12\x00\x02\x00\x00\x00\x12\x00\x02"
                                  "\x40\x0e\xac\x44\x00\x00\x00\x00\x00\x00" "SSND\x00\x00\x00\x0e\x00\x00\x00\x00\x00\x00\x00\x00"
                                  "\x11\x22\x33\x44\x55\x66";
        directory.getChildFile ("thin-frames.aiff").replaceWithData (thinFrames, sizeof thinFrames - 1);
        const auto fast = wavBytes (1, 10000000, 16, false, juce::MemoryBlock (400, true), 400);
        directory.getChildFile ("fast.wav").replaceWithData (fast.getData(), fast.getSize());

        directory.getChildFile ("junk.state").replaceWithText ("volume=11\n");
        const auto other = stateWithRoot ("SomethingElse");
        directory.getChildFile ("other.state").replaceWithData (other.getData(), other.getSize());
        const auto whole = stateWithRoot ("VelvetPress");
        directory.getChildFile ("cut.state").replaceWithData (whole.getData(), 20);
        // A character whose first byte promises three more at the end of the text.
        auto cutCharacter = whole;
        static_cast<char*> (cutCharacter.getData())[cutCharacter.getSize() - 2] = (char) 0xf0;
        directory.getChildFile ("cut-character.state").replaceWithData (cutCharacter.getData(), cutCharacter.getSize());

        directory.getChildFile ("junk.vstpreset").replaceWithText ("<preset/>");
        juce::MemoryBlock badList;
        badList.append ("VST3", 4);
        badList.append (junk.getData(), 60);
        directory.getChildFile ("broken.vstpreset").replaceWithData (badList.getData(), badList.getSize());
        // A chunk list offset just below the int64 limit: adding to it would overflow.
        juce::MemoryOutputStream farList;
        farList.write ("VST3", 4);
        farList.writeInt (1);
        farList.write (std::string (32, '0').data(), 32);
        farList.writeInt64 (0x7ffffffffffffff8);
        farList.write ("List", 4);
        directory.getChildFile ("far.vstpreset").replaceWithData (farList.getData(), farList.getDataSize());

        directory.getChildFile ("empty.vst3").createDirectory();
        directory.getChildFile ("home").createDirectory();
    }

    void TearDown() override { directory.deleteRecursively(); }

    juce::File directory;
};
}

TEST_F (RenderErrorTest, EachFailureIsOneLineANonZeroExitAndNoOutput)
{
    const std::vector<ErrorCase> cases {
        { "missing input",        { "@/nothing.wav", "-o", "@/out.wav" },                    "no such file" },
        { "corrupt input",        { "@/junk.wav", "-o", "@/out.wav" },                       "not a readable WAV, AIFF or FLAC file" },
        { "truncated input",      { "@/cut.wav", "-o", "@/out.wav" },                        "more than the file holds (damaged or truncated file?)" },
        { "NaN sample",           { "@/nan.wav", "-o", "@/out.wav" },                        "a NaN or infinite sample at frame 1" },
        { "data past the end",    { "@/overlong.wav", "-o", "@/out.wav" },                   "more than the file holds" },
        { "chunk past the end",   { "@/big-cue.wav", "-o", "@/out.wav" },                    "its 'cue ' chunk claims 1073741824 bytes, more than the file holds" },
        { "frames too large",     { "@/deep-frames.aiff", "-o", "@/out.wav" },               "bits per sample (damaged header?)" },
        { "frames of no bytes",   { "@/thin-frames.aiff", "-o", "@/out.wav" },               "a bit depth of 2 bits per sample; WAV and AIFF samples are read in whole bytes" },
        { "rate of 10 MHz",       { "@/fast.wav", "-o", "@/out.wav" },                       "outside 8000..384000 Hz" },
        { "three channels",       { "@/surround.wav", "-o", "@/out.wav" },                   "only mono and stereo" },
        { "unknown parameter",    { "@/good.wav", "-o", "@/out.wav", "--set", "volume=3" },  "unknown parameter id 'volume'" },
        { "value out of range",   { "@/good.wav", "-o", "@/out.wav", "--set", "in=30" },     "'in': its range is -24..24 dB" },
        { "threshold above 0",    { "@/good.wav", "-o", "@/out.wav", "--set", "limiter_threshold=0.5" }, "'limiter_threshold': its range is -30..0 dB" },
        { "value not a number",   { "@/good.wav", "-o", "@/out.wav", "--set", "weight=lots" }, "'weight': its range is 0..1" },
        { "switch not on or off", { "@/good.wav", "-o", "@/out.wav", "--set", "limiter_enabled=maybe" }, "'limiter_enabled': its range is on/off" },
        { "state not ours",       { "@/good.wav", "-o", "@/out.wav", "--state", "@/junk.state" },  "\"VC2!\"" },
        { "state other root",     { "@/good.wav", "-o", "@/out.wav", "--state", "@/other.state" }, "settings cannot be read" },
        { "state truncated",      { "@/good.wav", "-o", "@/out.wav", "--state", "@/cut.state" },   "truncated" },
        { "state not UTF-8",      { "@/good.wav", "-o", "@/out.wav", "--state", "@/cut-character.state" }, "not valid UTF-8" },
        { "state missing",        { "@/good.wav", "-o", "@/out.wav", "--state", "@/none.state" },  "no such state file" },
        { "preset not a preset",  { "@/good.wav", "-o", "@/out.wav", "--preset", "@/junk.vstpreset" },   "not a VST3 preset file" },
        { "preset list far away", { "@/good.wav", "-o", "@/out.wav", "--preset", "@/far.vstpreset" },    "chunk list" },
        { "preset damaged",       { "@/good.wav", "-o", "@/out.wav", "--preset", "@/broken.vstpreset" }, "chunk list" },
        { "bundle missing",       { "@/good.wav", "-o", "@/out.wav", "--plugin", "@/nowhere.vst3" },     "no plug-in bundle at" },
        { "bundle empty",         { "@/good.wav", "-o", "@/out.wav", "--plugin", "@/empty.vst3" },       "not a loadable VST3 plug-in bundle" },
        { "default bundle absent",{ "@/good.wav", "-o", "@/out.wav" }, "/home/.vst3/Velmor Astrane Zarel Master.vst3", false },
        { "output over input",    { "@/good.wav", "-o", "@/good.wav" },                      "would overwrite the input" },
        { "float into FLAC",      { "@/good.wav", "-o", "@/out.flac", "--float" },           "cannot store 32-bit float" },
        { "unknown output type",  { "@/good.wav", "-o", "@/out.mp3" },                       "unsupported output type '.mp3'" },
        { "unknown option",       { "@/good.wav", "--loud" },                                "unknown option '--loud'" },
        { "bad block size",       { "@/good.wav", "-o", "@/out.wav", "--block", "0" },       "--block expects a whole number from 1 to 65536" },
        { "target not a number",  { "@/good.wav", "-o", "@/out.wav", "--target-lufs", "loud" }, "--target-lufs expects a number from -60 to 0 LUFS, got 'loud'" },
        { "target above 0",       { "@/good.wav", "-o", "@/out.wav", "--target-lufs", "3" },    "--target-lufs expects a number from -60 to 0 LUFS" },
        { "ceiling above 0",      { "@/good.wav", "-o", "@/out.wav", "--ceiling", "0.5" },      "--ceiling expects a number from -20 to 0 dBTP, got '0.5'" },
        { "best effort alone",    { "@/good.wav", "-o", "@/out.wav", "--best-effort" },         "--best-effort needs --target-lufs" },
        { "report not a PNG",     { "@/good.wav", "-o", "@/out.wav", "--report", "@/r.jpg" },   "--report expects a .png file" },
        { "report folder absent", { "@/good.wav", "-o", "@/out.wav", "--report", "@/no/r.png" }, "the folder does not exist" },
        { "no such preset",       { "@/good.wav", "-o", "@/out.wav", "--preset", "Loudest Ever" }, "Loudest Ever: no such preset file or factory preset" },
        { "dither takes no value",{ "@/good.wav", "-o", "@/out.wav", "--no-dither=yes" },       "--no-dither takes no value" },
        // An album is refused as a whole before anything is written.
        { "album of two rates",   { "@/good.wav", "@/good44.wav", "@/mono.wav", "--album", "-o", "@", "--format", "aiff" },
                                  "the album's files differ in sample rate or channels (good.wav 48000 Hz stereo, good44.wav 44100 Hz stereo, mono.wav 48000 Hz mono)" },
        { "album mono and stereo",{ "@/good.wav", "@/mono.wav", "--gapless", "-o", "@", "--format", "aiff" }, "good.wav 48000 Hz stereo, mono.wav 48000 Hz mono" },
        { "album, one bad file",  { "@/good.wav", "@/junk.wav", "--album", "-o", "@", "--format", "aiff" },   "junk.wav: not a readable WAV, AIFF or FLAC file" },
        { "gapless, one cut file",{ "@/good.wav", "@/cut.wav", "--gapless", "-o", "@", "--format", "aiff" },  "more than the file holds" },
        { "album takes no value", { "@/good.wav", "@/good.wav", "--album=yes" },                 "--album takes no value" },
    };

    const auto before = fileNames (directory);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::string> args;
        for (auto a : c.args)
            args.push_back (juce::String (a).replace ("@", directory.getFullPathName()).toStdString());

        const auto run = runRenderer (args, directory, c.withBundle, directory.getChildFile ("home").getFullPathName());

        EXPECT_NE (run.exitCode, 0);
        EXPECT_EQ (lineCount (run.err), 1) << run.err;
        EXPECT_NE (run.err.find (c.expected), std::string::npos) << run.err;
        EXPECT_EQ (run.err.rfind ("velvet-render: ", 0), 0u) << run.err;
        EXPECT_EQ (run.out, "");
        EXPECT_EQ (fileNames (directory), before) << "a failed run left a file behind";
    }
}

TEST_F (RenderErrorTest, OneBadFileInABatchFailsAloneAndTheRunExitsNonZero)
{
    const auto out = directory.getChildFile ("batch");
    const auto run = runRenderer ({ directory.getChildFile ("good.wav").getFullPathName().toStdString(),
                                    directory.getChildFile ("junk.wav").getFullPathName().toStdString(),
                                    "-o", out.getFullPathName().toStdString(), "-j", "2" },
                                  directory);

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (lineCount (run.err), 1) << run.err;
    EXPECT_NE (run.err.find ("junk.wav: not a readable"), std::string::npos) << run.err;
    EXPECT_EQ (fileNames (out), juce::StringArray ({ "good.wav" }));
}

TEST_F (RenderErrorTest, AnOutputThatIsAnInputUnderAnotherNameIsRefusedAndTheInputKept)
{
    // Links to good.wav: symbolic, hard, and a folder that leads back here.
    const auto good = directory.getChildFile ("good.wav");
    const auto at = [this] (const char* name) { return directory.getChildFile (name).getFullPathName().toStdString(); };
    ASSERT_TRUE (good.createSymbolicLink (directory.getChildFile ("link.wav"), false));
    ASSERT_EQ (::link (good.getFullPathName().toRawUTF8(), directory.getChildFile ("hard.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (directory.getChildFile ("sub").createDirectory().wasOk());
    ASSERT_TRUE (directory.createSymbolicLink (directory.getChildFile ("sub/here"), false));
    juce::MemoryBlock before;
    ASSERT_TRUE (good.loadFileAsData (before));

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* expected;
    };

    const std::vector<Case> cases {
        { "input a link to the output",  { at ("link.wav"), "-o", at ("good.wav") },                     "would overwrite the input" },
        { "output a link to the input",  { at ("good.wav"), "-o", at ("link.wav") },                     "(the same file under another name)" },
        { "output a hard link",          { at ("good.wav"), "-o", at ("hard.wav") },                     "(the same file under another name)" },
        { "through a linked folder",     { at ("good.wav"), "-o", at ("sub/here/good.wav") },            "(the same file under another name)" },
        { "relative with ..",            { "good.wav", "-o", "../" + directory.getFileName().toStdString() + "/good.wav" }, "would overwrite the input" },
        // Default names beside each input: both land in one folder, one of
        // them reached through a link, before either exists.
        { "two outputs one new file",    { at ("good.wav"), at ("sub/here/good.wav") },                  "two outputs would be one file" },
        // The report picture is an output too.
        { "report over the input",       { at ("song.png"), "-o", at ("out.wav"), "--report", at ("sub/here/song.png") }, "would overwrite the input" },
    };

    ASSERT_TRUE (good.createSymbolicLink (directory.getChildFile ("song.png"), false));
    const auto names = fileNames (directory);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = runRenderer (c.args, directory);

        EXPECT_EQ (run.exitCode, 2);
        EXPECT_EQ (lineCount (run.err), 1) << run.err;
        EXPECT_NE (run.err.find (c.expected), std::string::npos) << run.err;
        EXPECT_NE (run.err.find ("nothing written"), std::string::npos) << run.err;
        EXPECT_EQ (run.out, "");
        EXPECT_EQ (fileNames (directory), names) << "a refused run left a file behind";

        juce::MemoryBlock after;
        ASSERT_TRUE (good.loadFileAsData (after));
        EXPECT_TRUE (after == before) << "the input changed";
        EXPECT_TRUE (directory.getChildFile ("link.wav").isSymbolicLink());
    }
}
