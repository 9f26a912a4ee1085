#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velvet
{
/** Values the audio thread publishes for the editor while it is showing.

    Writer: the audio thread (LevelAnalysis::analyseChunk), except editorVisible,
    which the editor writes. Reader: the editor's timer (see AnalysisReader.h).
    Every field is a lock-free atomic written whole by a single store; nothing is
    locked, so a reader may see fields from two consecutive chunks. updateCounter is
    incremented (release) after every other field of a chunk; a reader that loads it
    (acquire) and sees a new value then reads the rest. The field order is fixed. */
struct AnalysisRecord
{
    static constexpr std::size_t historySize = 256;

    /** Nonzero while the editor is showing; the audio thread analyses only then. */
    std::atomic<std::uint8_t> editorVisible { 0 };
    /** 0.7 x RMS + 0.3 x peak of the history entries the last chunk added; 0..2. */
    std::atomic<float> level { 0.0f };
    /** RMS after the fourth-order high-pass at min(0.4 fs, 4 kHz); linear. */
    std::atomic<float> highBand { 0.0f };
    /** Host tempo in beats per minute; 0 when the host gives none. */
    std::atomic<float> hostBpm { 0.0f };
    /** Fraction of the host's quarter-note position, [0, 1); -1 when stopped or unknown. */
    std::atomic<float> hostBeatPhase { -1.0f };
    /** RMS after the fourth-order low-pass at 180 Hz; linear. */
    std::atomic<float> lowBand { 0.0f };
    /** RMS after the band-pass at 1700 Hz, Q 1.1; linear. */
    std::atomic<float> midBand { 0.0f };
    /** Set by the audio thread when peak x input gain reaches 1; the editor consumes it. */
    std::atomic<std::uint8_t> clipFlag { 0 };
    /** Incremented once per analysed chunk, after every other field. */
    std::atomic<std::int32_t> updateCounter { 0 };
    /** History entries written so far; wraps at 2^32, read it as unsigned. */
    std::atomic<std::int32_t> historyWriteCount { 0 };
    /** Decimated samples; entry k of the sequence lives at index k mod 256. */
    std::array<std::atomic<float>, historySize> historyRing {};
};

// The editor and the audio thread share the record without a lock: every field
// must be a lock-free, naturally aligned single store.
static_assert (std::atomic<std::uint8_t>::is_always_lock_free, "byte fields must be lock-free");
static_assert (std::atomic<float>::is_always_lock_free, "float fields must be lock-free");
static_assert (std::atomic<std::int32_t>::is_always_lock_free, "int32 fields must be lock-free");
static_assert (sizeof (std::atomic<std::uint8_t>) == 1, "byte fields are single bytes");
static_assert (sizeof (std::atomic<float>) == 4 && alignof (std::atomic<float>) == 4, "float fields are aligned 32-bit values");
static_assert (sizeof (std::atomic<std::int32_t>) == 4 && alignof (std::atomic<std::int32_t>) == 4, "int32 fields are aligned 32-bit values");
static_assert (sizeof (AnalysisRecord::historyRing) == AnalysisRecord::historySize * sizeof (float), "the ring is a plain run of floats");
static_assert ((AnalysisRecord::historySize & (AnalysisRecord::historySize - 1)) == 0, "ring indices wrap by masking");
} // namespace velvet
