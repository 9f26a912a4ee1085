#pragma once

#include <atomic>

namespace velvet
{
/*  A peak value the audio thread publishes once per chunk and the editor's
    timer samples at 60 Hz. With small host blocks many chunks pass between
    two ticks, and publishing only the last one would hide a short deep peak
    in any other. So the writer keeps the largest value since the reader last
    took it, and the reader takes it with an exchange, as it takes the
    analysis record's clip flag. The reader leaves a "nothing new" mark
    behind: with host blocks longer than a tick, a tick that finds no new
    chunk keeps showing what it took before instead of dropping to 0.
    Lock-free on both sides; values are 0 or more. */

/** Left by takeHeld; below every published value. */
constexpr float nothingNewHeld = -1.0f;

/** Audio thread: raises the held value to `value` (0 or more) if that is larger. */
inline void holdLargest (std::atomic<float>& held, float value) noexcept
{
    float current = held.load (std::memory_order_relaxed);
    while (value > current && ! held.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

/** Message thread: the largest value published since the last take, or
    `lastTaken` when no chunk was published in between. */
inline float takeHeld (std::atomic<float>& held, float lastTaken) noexcept
{
    const float value = held.exchange (nothingNewHeld, std::memory_order_relaxed);
    return value < 0.0f ? lastTaken : value;
}
} // namespace velvet
