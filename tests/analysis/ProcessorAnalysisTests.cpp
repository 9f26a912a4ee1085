// The analysis inside the processor: it runs only while the editor shows, on
// every chunk as it arrived, and the editor can read it while audio runs.
#include "AnalysisTestSupport.h"
#include "EditorPoller.h"
#include "dsp/AnalysisReader.h"
#include "plugin/VelvetPress.h"

#include <gtest/gtest.h>

using namespace velvet;
using namespace velvet::testing;

namespace
{
// Drives a real processor, prepared for 44.1 kHz and 512-sample blocks, and reads the results
// straight from its analysis record. GoogleTest builds a new fixture for each test, so no counter
// or flag carries over from one to the next.
class ProcessorAnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override { processor.prepareToPlay (44100.0, 512); }

    // Takes the buffer by value because processBlock writes its output over its input.
    void process (juce::AudioBuffer<float> block)
    {
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    }

    void setInputGain (float db)
    {
        auto* in = processor.parameterTree.getParameter (ids::in);
        // The host-facing setter expects a normalised value from 0 to 1, so the decibels first go
        // through the parameter's own range.
        in->setValueNotifyingHost (in->convertTo0to1 (db));
    }

    AnalysisRecord& record() { return processor.getAnalysisRecord(); }

    VelvetPress processor;
};
} // namespace

TEST_F (ProcessorAnalysisTest, NothingIsAnalysedWhileTheEditorIsHidden)
{
    process (constantBuffer (2, 1024, 1.5f));
    EXPECT_EQ (record().updateCounter.load(), 0);
    EXPECT_EQ (record().historyWriteCount.load(), 0);
    EXPECT_EQ (record().clipFlag.load(), 0);
    EXPECT_EQ (record().hostBeatPhase.load(), -1.0f);

    AnalysisReader::setEditorVisible (record(), true);
    // The one block that runs while the editor shows. The louder block after it must leave both
    // the counter at 1 and the level as they were.
    process (constantBuffer (2, 256, 0.5f));
    AnalysisReader::setEditorVisible (record(), false);
    const auto level = record().level.load();
    process (constantBuffer (2, 1024, 1.5f));
    EXPECT_EQ (record().updateCounter.load(), 1);
    EXPECT_EQ (record().level.load(), level);
}

TEST_F (ProcessorAnalysisTest, EveryChunkOfALongBlockIsAnalysedWithThePhaseCarried)
{
    AnalysisReader::setEditorVisible (record(), true);
    // 1025 samples split at the prepared size into chunks of 512, 512 and 1, and the counter moves
    // once for each.
    process (constantBuffer (2, 2 * 512 + 1, 0.25f));

    EXPECT_EQ (record().updateCounter.load(), 3);
    // One entry every 4 samples across the chunk boundaries: ceil (1025 / 4).
    EXPECT_EQ (record().historyWriteCount.load(), 257);
}

TEST_F (ProcessorAnalysisTest, AnalysisSeesTheChunkBeforeTheInputGainButClipsAgainstIt)
{
    // 6 dB is a factor of about 1.9953. The two inputs below straddle full scale after it: 0.5
    // becomes 0.9976, and 0.5012 becomes 1.00002.
    setInputGain (6.0f);
    AnalysisReader::setEditorVisible (record(), true);

    process (constantBuffer (2, 512, 0.5f));
    EXPECT_FLOAT_EQ (record().level.load(), 0.5f);
    EXPECT_FALSE (AnalysisReader::consumeClip (record()));

    process (constantBuffer (2, 512, 0.5012f));
    EXPECT_TRUE (AnalysisReader::consumeClip (record()));
}

TEST_F (ProcessorAnalysisTest, HostPositionComesFromTheProcessorsPlayHead)
{
    AnalysisReader::setEditorVisible (record(), true);
    process (constantBuffer (2, 64, 0.1f));
    // With no play head the phase is -1, which no real phase can be, and the tempo is 0.
    EXPECT_EQ (record().hostBeatPhase.load(), -1.0f);
    EXPECT_EQ (record().hostBpm.load(), 0.0f);

    FakePlayHead playHead;
    // Beat 17.25 leaves a phase of 0.25, which a float holds exactly, so plain equality is enough.
    playHead.position = FakePlayHead::at (126.0, 17.25, true);
    processor.setPlayHead (&playHead);
    process (constantBuffer (2, 64, 0.1f));
    EXPECT_EQ (record().hostBeatPhase.load(), 0.25f);
    EXPECT_EQ (record().hostBpm.load(), 126.0f);
    // The processor keeps only the pointer and outlives this local play head, so it must be
    // detached before the test returns.
    processor.setPlayHead (nullptr);
}

TEST_F (ProcessorAnalysisTest, PreparingAgainKeepsThePublishedValues)
{
    AnalysisReader::setEditorVisible (record(), true);
    // At 44.1 kHz this writes ceil (510 / 4) = 128 entries.
    process (constantBuffer (2, 510, 0.5f));
    const auto entries = record().historyWriteCount.load();

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (record().historyWriteCount.load(), entries);
    EXPECT_EQ (record().updateCounter.load(), 1);
    EXPECT_FLOAT_EQ (record().level.load(), 0.5f);

    // The phase restarts: 48 kHz takes every fifth sample from the first.
    process (constantBuffer (2, 10, 0.5f));
    EXPECT_EQ (record().historyWriteCount.load(), entries + 2);
}

TEST_F (ProcessorAnalysisTest, EditorReadsWhileAudioRuns)
{
    // Host blocks of varying length, a moving transport and a clipping burst now and then.
    FakePlayHead playHead;
    processor.setPlayHead (&playHead);
    juce::AudioBuffer<float> block (2, 700);
    juce::MidiBuffer midi;
    // 700 is longer than the prepared 512, so the race also covers a block that is split.
    const int lengths[] = { 512, 700, 1, 333, 64 };
    long clippingBlocks = 0;

    const auto report = runAudioAgainstEditor (record(), std::chrono::milliseconds (1000), [&] (long index) {
        const int length = lengths[index % 5];
        clippingBlocks += fillRaceBlock (block, index, length) ? 1 : 0;

        // The transport plays for 40 blocks and stands still for 10, so the published phase keeps
        // switching between the two states.
        playHead.position = FakePlayHead::at (120.0, 0.01 * (double) index, index % 50 < 40);
        // Wraps the first samples of the large buffer without copying or allocating.
        juce::AudioBuffer<float> hostBlock (block.getArrayOfWritePointers(), 2, length);
        processor.processBlock (hostBlock, midi);
    });
    processor.setPlayHead (nullptr);

    EXPECT_GT (report.audioBlocks, 100);
    EXPECT_GT (report.newCounters, 10);
    EXPECT_EQ (report.badValues, 0);
    EXPECT_FALSE (report.counterWentBack);
    // Each clip event reaches the editor at most once; at least one was seen while it showed.
    const long pending = AnalysisReader::consumeClip (record()) ? 1 : 0;
    // A clip raised after the editor's last look is still in the flag, so it is added to those
    // already consumed. Several clipping blocks between two looks merge into one event, hence an
    // upper bound rather than an exact count.
    EXPECT_GE (report.clipsConsumed + pending, 1);
    EXPECT_LE (report.clipsConsumed + pending, clippingBlocks);
    EXPECT_EQ (record().editorVisible.load(), 0);
}
