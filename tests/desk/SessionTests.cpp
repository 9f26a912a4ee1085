// The desk's session: bad files change nothing and the track keeps playing;
// what the strip says; state comes back at the next start; the live input's
// muting follows the device pair.
#include "DeskTestSupport.h"
#include "plugin/desk/DeskSession.h"
#include "plugin/desk/FeedbackGuard.h"

#include <chrono>
#include <thread>

using namespace velvet::desk;
using namespace velvet::desk::test;

namespace
{
// Each call makes a new processor with its own state, apart from the one a test hands to the
// session. The explicit base-class pointer fixes the lambda's return type.
LoudnessMatch::ProcessorFactory factory()
{
    return [] { return std::unique_ptr<juce::AudioProcessor> (new VelvetPress()); };
}

// JUCE resolves folderName against the user's settings folder, but an absolute path replaces it,
// so the file lands in the scratch directory and the user's own settings stay out of the test. Two
// PropertiesFile objects built from the same folder name the same file, which is what lets a test
// play a restart.
juce::PropertiesFile::Options settingsIn (const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "desk-test";
    options.filenameSuffix = ".settings";
    options.folderName = folder.getFullPathName();
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

// Stands in for the window's timer: background results are picked up by calling tick() here. It
// gives up after 4000 rounds of 5 ms, at least 20 s, without failing, so callers must check the
// condition again afterwards.
void waitUntil (DeskSession& session, const std::function<bool()>& done)
{
    for (int i = 0; i < 4000 && ! done(); ++i)
    {
        session.tick();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}
} // namespace

class DeskSessionTest : public ScratchTest
{
protected:
    // 96000 frames at 48 kHz make the two seconds that the strip later shows as 0:02.
    void SetUp() override
    {
        ScratchTest::SetUp();
        song = file ("song.wav");
        writeWav (song, 48000.0, 2, 96000, [] (int ch, int i) { return programme (ch, i, 48000.0, 0.3f); });
    }

    juce::File song;
};

TEST_F (DeskSessionTest, ABadFileLeavesTheTrackPlayingAndSaysWhyInOneLine)
{
    juce::PropertiesFile settings (settingsIn (directory));
    auto processor = makeProcessor ({ { "weight", 0.5f } });
    DeskSession session (*processor, factory(), settings);
    session.player.setDeviceFormat (48000.0, 512, 2, 2);
    ASSERT_EQ (session.openNow (song), "");
    // Kept to compare identity, not content: a reload of the same song would give equal audio but
    // could not pass for the track that was already playing.
    const auto* playing = session.player.track();
    session.player.setPlaying (true);
    playThrough (session.player, 4096, 512);
    // Taken once, before the first bad file, so a change made by any of the six attempts shows up
    // in every comparison after it.
    const auto state = stateOf (*processor);

    // The bad files.
    const auto empty = file ("empty.wav");
    empty.create();
    const auto text = file ("notes.wav");
    text.replaceWithText ("not audio at all");
    const auto truncated = file ("truncated.wav");
    {
        // A third of the bytes keeps the header, which still announces the full length. The file
        // is therefore recognised as audio and refused for its length, a different reason from the
        // two unreadable files above.
        juce::MemoryBlock whole;
        song.loadFileAsData (whole);
        truncated.replaceWithData (whole.getData(), whole.getSize() / 3);
    }
    const auto surround = file ("surround.wav");
    writeWav (surround, 48000.0, 6, 4800, [] (int, int) { return 0.1f; });
    const auto missing = file ("gone.flac");

    struct Case { juce::File file; const char* reason; };
    for (const auto& c : { Case { empty, "not a readable WAV, AIFF or FLAC file" },
                           Case { text, "not a readable WAV, AIFF or FLAC file" },
                           Case { truncated, "more than the file holds" },
                           Case { surround, "6 channels; only mono and stereo files can be mastered" },
                           Case { missing, "no such file" },
                           Case { directory, "is a directory" } })
    {
        SCOPED_TRACE (c.file.getFileName());
        // Read anew for each case, since every round plays 2048 frames more. In all 4096 + 6 x
        // 2048 = 16384 frames are played, far short of the song's 96000, so the end of the track
        // cannot stop playback.
        const auto before = session.player.heardPosition();
        const auto line = session.openNow (c.file);

        EXPECT_TRUE (line.startsWith ("Cannot open " + c.file.getFileName() + ": ")) << line;
        EXPECT_TRUE (line.contains (c.reason)) << line;
        EXPECT_FALSE (line.containsAnyOf ("\r\n"));
        EXPECT_EQ (session.statusLine(), line);

        // Nothing else changed: the same track, still playing, on from where it was.
        EXPECT_EQ (session.player.track(), playing);
        EXPECT_TRUE (session.player.isPlaying());
        const auto out = playThrough (session.player, 2048, 512);
        // The position alone could advance over silence; the level shows that the song is really
        // sounding.
        EXPECT_GT (out.getMagnitude (0, 2048), 0.01f);
        EXPECT_EQ (session.player.heardPosition(), before + 2048);
        EXPECT_EQ (stateOf (*processor), state);
    }
}

TEST_F (DeskSessionTest, TheStripNamesTheTrackAndTheConversion)
{
    juce::PropertiesFile settings (settingsIn (directory));
    auto processor = makeProcessor();
    DeskSession session (*processor, factory(), settings);

    // The device runs at 44.1 kHz and the song at 48 kHz, so opening it brings in the converter
    // named below. Before that no track is loaded and the strip describes the live input.
    session.player.setDeviceFormat (44100.0, 512, 2, 2);
    session.setDevicePair ("USB Audio Interface", "HDA Intel PCH", 2, 2);
    EXPECT_TRUE (session.statusLine().startsWith ("Live input through the processor")) << session.statusLine();

    ASSERT_EQ (session.openNow (song), "");
    EXPECT_EQ (session.statusLine(), "song.wav  |  48 kHz stereo, 32-bit, 0:02  |  played at 44.1 kHz through "
                                     "libsamplerate's sinc converter (from 48.0 kHz)");

    // The song is still loaded, yet the device problem takes the line over from it.
    session.setDeviceProblem ("ALSA: no such device");
    EXPECT_EQ (session.statusLine(), "No audio device: ALSA: no such device. Export still works; choose a device in Audio > Device settings.");
}

TEST_F (DeskSessionTest, TheSettingTheTrackCompareAndLoopComeBackAtTheNextStart)
{
    {
        // The scope ends the first run: session, processor and settings are destroyed in that
        // order, and PropertiesFile writes pending changes in its destructor. The second run below
        // can then read them from disk.
        juce::PropertiesFile settings (settingsIn (directory));
        auto processor = makeProcessor ({ { "heat", 0.7f }, { "limiter_enabled", 1.0f } });
        DeskSession session (*processor, factory(), settings);
        session.player.setDeviceFormat (48000.0, 512, 2, 2);
        ASSERT_EQ (session.openNow (song), "");
        session.setComparing (true);
        session.setLooping (true);
        session.save();
    }

    juce::PropertiesFile settings (settingsIn (directory));
    // Made without settings, so a heat of 0.7 below can have come from the saved state alone.
    auto processor = makeProcessor();
    DeskSession session (*processor, factory(), settings);
    session.player.setDeviceFormat (48000.0, 512, 2, 2);
    session.restore();
    waitUntil (session, [&] { return session.player.track() != nullptr; });

    // Fatal, because the wait may have timed out and the next line dereferences the track.
    ASSERT_NE (session.player.track(), nullptr);
    EXPECT_EQ (session.player.track()->file, song);
    EXPECT_EQ (session.lastFolder(), directory);
    EXPECT_TRUE (session.player.isComparing());
    EXPECT_TRUE (session.player.isLooping());
    EXPECT_NEAR (processor->parameterTree.getRawParameterValue ("heat")->load(), 0.7f, 1e-6f);
    EXPECT_EQ (processor->parameterTree.getRawParameterValue ("limiter_enabled")->load(), 1.0f);

    // The matched gain follows without being asked.
    waitUntil (session, [&] { return session.match.gainDb().has_value(); });
    EXPECT_TRUE (session.match.gainDb().has_value());
}

TEST_F (DeskSessionTest, TheLiveInputIsMutedOnlyWhereItCouldFeedBack)
{
    struct Case { const char* in; const char* out; int ins, outs; bool feedsBack; };
    for (auto c : { Case { "HDA Intel PCH", "HDA Intel PCH", 2, 2, true },
                    Case { "", "HDA Intel PCH", 2, 2, true },
                    Case { "USB Audio Interface", "HDA Intel PCH", 2, 2, false },
                    Case { "HDA Intel PCH", "HDA Intel PCH", 0, 2, false } })
        EXPECT_EQ (couldFeedBack (c.in, c.out, c.ins, c.outs), c.feedsBack) << c.in << " > " << c.out << ", " << c.ins << " inputs";

    juce::PropertiesFile settings (settingsIn (directory));
    auto processor = makeProcessor();
    {
        // Both sessions use the same settings object, so the choice is carried over in memory and
        // this test says nothing about the disk.
        DeskSession session (*processor, factory(), settings);
        session.setDevicePair ("HDA Intel PCH", "HDA Intel PCH", 2, 2);
        EXPECT_TRUE (session.isInputMuted());
        EXPECT_TRUE (session.statusLine().contains ("press M")) << session.statusLine();

        session.setDevicePair ("USB Audio Interface", "HDA Intel PCH", 2, 2);
        EXPECT_FALSE (session.isInputMuted());

        // The pair goes back to the risky one before unmuting, so the choice is made, and
        // remembered, for the pair that the second session is given.
        session.setDevicePair ("HDA Intel PCH", "HDA Intel PCH", 2, 2);
        session.unmuteInput();
        EXPECT_FALSE (session.isInputMuted());
    }

    // Unmuted once for this pair: remembered.
    DeskSession session (*processor, factory(), settings);
    session.setDevicePair ("HDA Intel PCH", "HDA Intel PCH", 2, 2);
    EXPECT_FALSE (session.isInputMuted());
}
