/*
 * Hands the audio thread's record to the editor by atomic loads and exchanges; the counter check
 * goes first, because its acquire load orders the relaxed reads in the history copy.
 */
#include "dsp/AnalysisReader.h"

#include <algorithm>

namespace velvet::AnalysisReader
{
void setEditorVisible (AnalysisRecord& record, bool visible) noexcept
{
    record.editorVisible.store (visible ? 1 : 0, std::memory_order_relaxed);
}

bool takeNewCounter (const AnalysisRecord& record, std::int32_t& lastSeen) noexcept
{
    // Acquire pairs with the audio thread's release increment.
    const auto counter = record.updateCounter.load (std::memory_order_acquire);

    // Tests for a difference, not for a larger value, so a wrapped counter still counts as new.
    if (counter == lastSeen)
        return false;

    lastSeen = counter;
    return true;
}

void copyHistory (const AnalysisRecord& record, History& history) noexcept
{
    constexpr auto size = static_cast<std::uint32_t> (AnalysisRecord::historySize);

    // The count wraps at 2^32; as unsigned it stays a valid ring position.
    const auto written = static_cast<std::uint32_t> (record.historyWriteCount.load (std::memory_order_relaxed));
    const auto firstValid = size - std::min (written, size);

    // With 10 entries written, slots 0 to 245 read 0 and slot 246 takes ring index (10 + 246) &
    // 255 = 0, the oldest entry.
    for (std::uint32_t i = 0; i < size; ++i)
        history[i] = i < firstValid ? 0.0f
                                    : record.historyRing[(written + i) & (size - 1)].load (std::memory_order_relaxed);
}

bool consumeClip (AnalysisRecord& record) noexcept
{
    return record.clipFlag.exchange (0, std::memory_order_relaxed) != 0;
}
} // namespace velvet::AnalysisReader
