// Export master: the file equals velvet-render's with the same state and
// delivery options byte for byte; a cancelled export leaves nothing; the
// track being mastered is never overwritten.
#include "DeskTestSupport.h"
#include "plugin/desk/DeskSession.h"
#include "plugin/desk/ExportJob.h"
#include "plugin/desk/ExportPanel.h"

namespace juce
{
// JUCE defines this in its own sources but not in its public headers, so it is declared here by
// hand and must match JUCE's signature.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace velvet::desk;
using namespace velvet::desk::test;

namespace
{
InProcessSource::Factory factory()
{
    return [] { return std::unique_ptr<juce::AudioProcessor> (new VelvetPress()); };
}

/** The export's pipeline makes its instances on the message thread: keep it
    dispatching, as the app's loop does, until the job ends. */
std::optional<ExportJob::Outcome> finish (ExportJob& job, const std::function<void()>& whileRunning = {})
{
    // The bound keeps a stuck job from hanging the test. A pass sleeps 1 ms only when no message
    // was waiting, so an idle wait lasts about two minutes or somewhat more.
    for (int i = 0; i < 120000 && job.isRunning(); ++i)
    {
        // Passing true makes the call return at once on an empty queue, so the loop gets back to
        // checking the job instead of blocking on a message that may not come.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
        if (whileRunning)
            whileRunning();
    }
    return job.take();
}

const Settings setting { { "weight", 0.4f }, { "ignite", 0.3f }, { "heat", 0.35f }, { "air", 0.3f },
                         { "punch", 0.25f }, { "limiter_enabled", 1.0f }, { "limiter_threshold", -3.0f } };
} // namespace

class DeskExport : public ScratchTest {};

TEST_F (DeskExport, WritesTheSameFileAsTheRendererByteForByte)
{
    const double rate = 44100.0;
    const auto input = file ("mix.wav");
    writeWav (input, rate, 2, (int) rate * 8, [&] (int ch, int i) { return programme (ch, i, rate, 0.3f); }, 24);
    auto processor = makeProcessor (setting);
    // One state blob serves both sides, as a file for the renderer and from memory for the job, so
    // a difference in the output cannot come from the settings.
    const auto state = stateOf (*processor);
    const auto stateFile = file ("state.bin");
    ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));

    struct Case { const char* extension; ExportChoices choices; juce::StringArray options; };
    // Each row states the same delivery twice, as choices (target, ceiling, bits, report picture)
    // and as renderer options, so the two must be changed together. 32 bits pairs with --float.
    // The report option is not listed in the rows, because its path depends on the output file and
    // is added in the loop.
    const Case cases[] {
        { "wav", { std::nullopt, std::nullopt, 24, false }, { "--bits", "24" } },
        { "flac", { -14.0, -1.0, 16, true }, { "--bits", "16", "--target-lufs", "-14", "--ceiling", "-1" } },
        { "aiff", { std::nullopt, -0.5, 16, false }, { "--bits", "16", "--ceiling", "-0.5" } },
        { "wav", { -11.0, std::nullopt, 32, false }, { "--float", "--target-lufs", "-11" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extension);
        // The bit depth in the name keeps the two WAV rows apart, as "rendered 24.wav" and
        // "rendered 32.wav". The two 16-bit rows differ by extension.
        const auto rendered = file ("rendered " + juce::String (c.choices.bits) + "." + c.extension);
        const auto exported = file ("exported " + juce::String (c.choices.bits) + "." + c.extension);
        auto args = juce::StringArray { input.getFullPathName(), "--state", stateFile.getFullPathName(), "-o", rendered.getFullPathName() };
        args.addArray (c.options);
        if (c.choices.reportPicture)
            args.addArray ({ "--report", ExportJob::reportFileFor (rendered).getFullPathName() });
        juce::String log;
        ASSERT_EQ (runRenderer (args, &log), 0) << log;

        ExportJob job (factory());
        // start() answers with an empty string when the job is accepted, and otherwise with the
        // reason it was refused.
        ASSERT_EQ (job.start (input, exported, c.choices, state), "");
        const auto outcome = finish (job);
        ASSERT_TRUE (outcome.has_value());
        ASSERT_TRUE (outcome->written) << outcome->summary;

        juce::MemoryBlock a, b;
        ASSERT_TRUE (rendered.loadFileAsData (a));
        ASSERT_TRUE (exported.loadFileAsData (b));
        EXPECT_EQ (a.getSize(), b.getSize());
        EXPECT_TRUE (a == b) << "the files differ";

        // The summary is the renderer's own.
        EXPECT_TRUE (outcome->summary.contains ("true peak")) << outcome->summary;
        // The target is printed with one decimal, so -14 is looked for as "target: -14.0 LUFS,
        // met".
        if (c.choices.targetLufs)
            EXPECT_TRUE (outcome->summary.contains ("target: " + juce::String (*c.choices.targetLufs, 1) + " LUFS, met")) << outcome->summary;
        if (c.choices.reportPicture)
            EXPECT_TRUE (ExportJob::reportFileFor (exported).existsAsFile());
    }
}

TEST_F (DeskExport, ACancelledExportLeavesNothing)
{
    const double rate = 48000.0;
    const auto input = file ("long.wav");
    // Ninety seconds, 4,320,000 frames, give the cancel at 5% plenty of work left to interrupt.
    writeWav (input, rate, 2, (int) rate * 90, [&] (int ch, int i) { return programme (ch, i, rate, 0.3f); });
    auto processor = makeProcessor (setting);
    // Taken after the input is written and before the job starts. The listing is recursive and
    // includes folders, so a leftover temporary file of any name would change the count.
    const auto before = directory.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);

    ExportJob job (factory());
    ASSERT_EQ (job.start (input, file ("long master.wav"), { -14.0, -1.0, 24, true }, stateOf (*processor)), "");
    // This runs on every pass of the loop, so once progress is above 0.05 cancel() may be called
    // many times before the job stops. It has to tolerate that.
    const auto outcome = finish (job, [&] { if (job.progress() > 0.05) job.cancel(); });

    // A cancelled job still hands over an outcome. Cancelling shows in `written` and in the
    // summary, not in a missing result.
    ASSERT_TRUE (outcome.has_value());
    EXPECT_FALSE (outcome->written);
    EXPECT_EQ (outcome->summary, "Export cancelled; nothing was written.");
    const auto after = directory.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (after.size(), before.size());
    EXPECT_FALSE (file ("long master.wav").exists());
    // The choices asked for a report picture, so its absence is part of the check.
    EXPECT_FALSE (file ("long master.png").exists());
}

TEST_F (DeskExport, NeverOverwritesTheTrackBeingMastered)
{
    const auto input = file ("song.wav");
    writeWav (input, 48000.0, 2, 48000, [] (int ch, int i) { return programme (ch, i, 48000.0, 0.3f); });
    juce::MemoryBlock original;
    ASSERT_TRUE (input.loadFileAsData (original));

    // The same file by another name: a hard link.
    const auto link = file ("link.wav");
    // The link has a different path but is the same file on disk, so comparing path names alone
    // would let this export through and destroy the source.
    ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    auto processor = makeProcessor (setting);

    ExportJob job (factory());
    // The same job takes both attempts, so a refusal must leave it idle and able to answer the
    // next start.
    for (const auto& output : { input, link })
    {
        const auto refusal = job.start (input, output, {}, stateOf (*processor));
        EXPECT_TRUE (refusal.startsWith ("Not exported: " + output.getFileName() + " is the track being mastered")) << refusal;
        EXPECT_FALSE (job.isRunning());
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (input.loadFileAsData (after));
    // The refusal message alone would not show that the file was left untouched, so its bytes are
    // compared too.
    EXPECT_TRUE (after == original);
}

TEST_F (DeskExport, TheDialogProposesAMasterBesideTheTrackAndExportsIt)
{
    // The writer lives only in the block below. Its destruction at the closing brace finishes the
    // FLAC, which has to happen before the session opens the file.
    const auto input = file ("Song.flac");
    {
        // A FLAC track, as people bring them.
        juce::AudioBuffer<float> audio (2, 48000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 48000; ++i)
                audio.setSample (ch, i, programme (ch, i, 48000.0, 0.3f));
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (input), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, 48000));
    }

    juce::PropertiesFile::Options options;
    options.applicationName = "desk-export";
    // A full path as the folder name keeps the settings file inside the scratch folder, away from
    // the user's own settings, and it is removed with the folder.
    options.folderName = directory.getFullPathName();
    juce::PropertiesFile settings (options);
    auto processor = makeProcessor (setting);
    DeskSession session (*processor, factory(), settings);
    ASSERT_EQ (session.openNow (input), "");

    ExportJob job (factory());
    ExportPanel panel (session, *processor, job);
    // The proposal keeps the track's folder and base name, adds " master" and changes to WAV even
    // though the track is a FLAC.
    EXPECT_EQ (panel.output(), file ("Song master.wav"));
    const auto choices = panel.choices();
    EXPECT_FALSE (choices.targetLufs.has_value());
    EXPECT_FALSE (choices.ceilingDbtp.has_value());
    EXPECT_EQ (choices.bits, 24);

    // The panel starts the job it was given by reference, so finish() can wait on that same job
    // from here.
    ASSERT_TRUE (panel.startExport());
    const auto outcome = finish (job);
    ASSERT_TRUE (outcome.has_value() && outcome->written) << (outcome ? outcome->summary : juce::String());
    // One second at 48000 Hz goes in and exactly 48000 frames must come out: the processor's
    // latency may neither lengthen nor shorten the master.
    EXPECT_EQ (readAudio (file ("Song master.wav")).getNumSamples(), 48000);
}
