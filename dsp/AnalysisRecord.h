#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace velvet
{
/** Values the audio thread publishes for the editor while it is showing.
    Every field is written whole; nothing is locked. */
struct AnalysisRecord
{
    std::atomic<std::uint8_t> editorVisible { 0 };
    std::atomic<float> level { 0.0f };
    std::atomic<float> highBand { 0.0f };
    std::atomic<float> hostBpm { 0.0f };
    std::atomic<float> hostBeatPhase { -1.0f };
    std::atomic<float> lowBand { 0.0f };
    std::atomic<float> midBand { 0.0f };
    std::atomic<std::uint8_t> clipFlag { 0 };
    std::atomic<std::int32_t> updateCounter { 0 };
    std::atomic<std::int32_t> historyWriteCount { 0 };
    std::array<std::atomic<float>, 256> historyRing {};
};
} // namespace velvet
