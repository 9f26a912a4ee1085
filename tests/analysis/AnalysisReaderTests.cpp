// The editor's side of the record: history reconstruction, new-chunk detection
// and the clip flag that is seen once per event.
#include "AnalysisTestSupport.h"
#include "dsp/AnalysisReader.h"
#include "dsp/LevelAnalysis.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <limits>

using namespace velvet;
using namespace velvet::testing;

namespace
{
constexpr std::uint32_t historySize = AnalysisRecord::historySize;

// Value of entry k of the analysed sequence below: names the entry, stays inside +-2.
float entryValue (std::uint32_t k)
{
    // The added 1 keeps entry 0 at 0.001 instead of 0, so a real entry can't pass for the zeros
    // that stand before the history. Values repeat only after 1500 entries, more than the 600
    // written at most below.
    return (float) ((k % 1500) + 1) * 0.001f;
}
} // namespace

TEST (AnalysisReader, HistoryComesOldestFirstWithZerosBeforeTheFirstEntry)
{
    for (std::uint32_t written : { 0u, 1u, 100u, 255u, 256u, 257u, 600u })
    {
        // At 8 kHz every sample becomes an entry.
        LevelAnalysis analysis;
        analysis.prepare (8000.0);
        // The expected values take one entry per sample for granted, so another step has to stop
        // the test here.
        ASSERT_EQ (analysis.step(), 1);
        if (written > 0)
            analysis.analyseChunk (makeBuffer (2, (int) written, [] (int, int i) { return entryValue ((std::uint32_t) i); }), 0.0f, nullptr);

        AnalysisReader::History history;
        // No entry can be -5, so a position that copyHistory leaves unwritten fails the
        // comparison.
        history.fill (-5.0f);
        AnalysisReader::copyHistory (analysis.record(), history);

        // The min keeps the unsigned difference from wrapping once more has been written than the
        // ring holds; 600 entries then give 0 missing.
        const auto missing = historySize - std::min (written, historySize);
        for (std::uint32_t i = 0; i < historySize; ++i)
        {
            // For a short history the subtraction wraps, and adding i wraps it back. With a ring
            // of 256 and 100 written, position 156 is the first real one and yields entry 0.
            const float expected = i < missing ? 0.0f : entryValue (written - historySize + i);
            ASSERT_EQ (history[i], expected) << written << " entries written, position " << i;
        }
    }
}

TEST (AnalysisReader, HistoryStaysInTheRingWhenTheCountWraps)
{
    // The count wraps at 2^32 and then reads negative as int32.
    for (std::uint32_t written : { 0x7fffffffu, 0x80000000u, 0x80000001u, 0xffffffffu })
    {
        AnalysisRecord record;
        // Each slot holds its own index, so a copied value tells which slot it was read from.
        for (std::uint32_t i = 0; i < historySize; ++i)
            record.historyRing[i].store ((float) i);
        record.historyWriteCount.store ((std::int32_t) written);

        AnalysisReader::History history;
        AnalysisReader::copyHistory (record, history);

        for (std::uint32_t i = 0; i < historySize; ++i)
        {
            // Adding 2^32 in 64 bits keeps the sum positive and leaves the remainder alone when
            // the ring size divides 2^32. With a ring of 256, a count of 0x80000001 puts slot 1 at
            // position 0.
            const auto oldestFirst = (std::uint64_t) written + (1ull << 32) - historySize + i;
            ASSERT_EQ (history[i], (float) (oldestFirst % historySize)) << std::hex << written << " position " << i;
        }
    }
}

TEST (AnalysisReader, NewCounterIsReportedOncePerChange)
{
    LevelAnalysis analysis;
    analysis.prepare (44100.0);
    // Equal to the counter of a fresh record, so nothing counts as new before the first chunk.
    std::int32_t lastSeen = 0;

    EXPECT_FALSE (AnalysisReader::takeNewCounter (analysis.record(), lastSeen));

    analysis.analyseChunk (constantBuffer (2, 64, 0.2f), 0.0f, nullptr);
    analysis.analyseChunk (constantBuffer (2, 64, 0.2f), 0.0f, nullptr);
    // Two chunks between polls give one report, and lastSeen jumps straight to the current count.
    EXPECT_TRUE (AnalysisReader::takeNewCounter (analysis.record(), lastSeen));
    EXPECT_EQ (lastSeen, 2);
    EXPECT_FALSE (AnalysisReader::takeNewCounter (analysis.record(), lastSeen));

    // Past the largest int32 the counter wraps and is still a change.
    analysis.record().updateCounter.store (std::numeric_limits<std::int32_t>::max());
    EXPECT_TRUE (AnalysisReader::takeNewCounter (analysis.record(), lastSeen));
    // 2147483647 steps to -2147483648, which is below lastSeen, so a "greater than" test would
    // miss this change.
    analysis.analyseChunk (constantBuffer (2, 64, 0.2f), 0.0f, nullptr);
    EXPECT_TRUE (AnalysisReader::takeNewCounter (analysis.record(), lastSeen));
    EXPECT_EQ (lastSeen, std::numeric_limits<std::int32_t>::min());
}

TEST (AnalysisReader, EachClipEventIsConsumedOnce)
{
    LevelAnalysis analysis;
    analysis.prepare (44100.0);
    auto& record = analysis.record();

    EXPECT_FALSE (AnalysisReader::consumeClip (record));

    // Two clipping chunks before a poll merge into one event, because the flag holds no count.
    analysis.analyseChunk (constantBuffer (2, 64, 1.5f), 0.0f, nullptr);
    analysis.analyseChunk (constantBuffer (2, 64, 1.5f), 0.0f, nullptr);
    EXPECT_TRUE (AnalysisReader::consumeClip (record));
    EXPECT_FALSE (AnalysisReader::consumeClip (record));
    EXPECT_EQ (record.clipFlag.load(), 0);

    // Consuming the flag must not block the next clip from raising it again.
    analysis.analyseChunk (constantBuffer (2, 64, 1.5f), 0.0f, nullptr);
    EXPECT_TRUE (AnalysisReader::consumeClip (record));
}

TEST (AnalysisReader, VisibilityFlagIsWrittenAsOneOrZero)
{
    AnalysisRecord record;
    AnalysisReader::setEditorVisible (record, true);
    EXPECT_EQ (record.editorVisible.load(), 1);
    AnalysisReader::setEditorVisible (record, false);
    EXPECT_EQ (record.editorVisible.load(), 0);
}
