#pragma once

#include <array>

namespace velvet
{
/** Slots in processing order: 0 input gain, 1..5 the tone sections Body,
    Density, Tape, Sheen, Attack, 6 output gain. */
enum Slot { inputSlot = 0, bodySlot, densitySlot, tapeSlot, sheenSlot, attackSlot, outputSlot, numSlots };

/** What the engine needs to know about the controls for one chunk, as plain
    values. The processor reads its parameters into one of these per chunk; the
    engine never sees a parameter, an id or a host. */
struct Controls
{
    /** The chain's targets in slot order: input gain (dB), the five section
        amounts (0..1, and 0 while a section is switched off), output gain (dB). */
    using Chain = std::array<float, numSlots>;
    Chain chain {};

    /** The final limiter: its switch, threshold (dB) and release (the limiter
        engine's release units). The defaults are the limiter engine's own. */
    bool limiterOn = false;
    float limiterThresholdDb = -2.0f;
    float limiterRelease = 100.0f;
};
} // namespace velvet
