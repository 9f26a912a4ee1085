#pragma once

// Runs an audio loop on the calling thread while a second thread reads the
// published record the way the editor's timer does. Shared by the processor
// test and the ThreadSanitizer build.
#include "dsp/AnalysisReader.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace velvet::testing
{
struct EditorPollReport
{
    long audioBlocks = 0;
    long polls = 0;
    long newCounters = 0;
    long clipsConsumed = 0;
    long badValues = 0;         // values outside what the record promises
    bool counterWentBack = false;
};

/** Polls much faster than the 60 Hz timer to meet the writer as often as
    possible; hides the editor for a few polls now and then. */
inline void pollLikeTheEditor (AnalysisRecord& record, const std::atomic<bool>& stop, EditorPollReport& report)
{
    std::int32_t lastSeen = record.updateCounter.load();
    AnalysisReader::History history;
    auto bad = [&report] (bool isBad) { report.badValues += isBad ? 1 : 0; };

    for (long tick = 0; ! stop.load (std::memory_order_relaxed); ++tick)
    {
        const bool visible = tick % 40 < 36;
        AnalysisReader::setEditorVisible (record, visible);
        ++report.polls;

        if (visible)
        {
            const auto previous = lastSeen;

            if (AnalysisReader::takeNewCounter (record, lastSeen))
            {
                ++report.newCounters;
                report.counterWentBack |= (std::int32_t) ((std::uint32_t) lastSeen - (std::uint32_t) previous) <= 0;

                AnalysisReader::copyHistory (record, history);
                for (float v : history)
                    bad (! (std::abs (v) <= 2.0f));

                const float level = record.level.load (std::memory_order_relaxed);
                bad (! (level >= 0.0f && level <= 2.0f));
                for (const auto* band : { &record.highBand, &record.lowBand, &record.midBand })
                {
                    const float v = band->load (std::memory_order_relaxed);
                    bad (! (std::isfinite (v) && v >= 0.0f));
                }
                const float bpm = record.hostBpm.load (std::memory_order_relaxed);
                bad (! (std::isfinite (bpm) && bpm >= 0.0f));
                const float phase = record.hostBeatPhase.load (std::memory_order_relaxed);
                bad (! (phase == -1.0f || (phase >= 0.0f && phase < 1.0f)));
            }

            if (AnalysisReader::consumeClip (record))
                ++report.clipsConsumed;
        }

        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    AnalysisReader::setEditorVisible (record, false);
}

/** Fills the first length samples of a stereo block for block number index:
    a sine that moves on from block to block, with a clipping sample in the
    middle of every seventh block. Returns whether this block clips. */
template <typename Buffer>
bool fillRaceBlock (Buffer& block, long index, int length)
{
    const bool clips = index % 7 == 3;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            block.setSample (ch, i, (clips && i == length / 2) ? 1.5f : 0.4f * (float) std::sin (0.07 * (double) (index * 700 + i)));

    return clips;
}

/** Calls processBlock (blockIndex) on this thread for the given time while
    another thread polls the record. */
template <typename ProcessBlock>
EditorPollReport runAudioAgainstEditor (AnalysisRecord& record, std::chrono::milliseconds duration, ProcessBlock&& processBlock)
{
    EditorPollReport report;
    std::atomic<bool> stop { false };
    std::thread editor ([&] { pollLikeTheEditor (record, stop, report); });

    const auto end = std::chrono::steady_clock::now() + duration;
    long blocks = 0;
    while (std::chrono::steady_clock::now() < end)
        processBlock (blocks++);

    stop.store (true);
    editor.join();
    report.audioBlocks = blocks;
    return report;
}
} // namespace velvet::testing
