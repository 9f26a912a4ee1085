#pragma once

#include "engine/Controls.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>

namespace velvet
{
/** Reads the host parameters into the engine's plain Controls. Looks every
    parameter up by its id once, on construction; read() then only loads the
    cached raw values. */
class ControlReader
{
public:
    /** Message thread: caches the raw values of the table's parameters. The
        tree must outlive the reader. */
    explicit ControlReader (juce::AudioProcessorValueTreeState& parameters);

    /** Any thread, typically the audio thread once per chunk: the current
        values. A switched-off section reads as amount 0; the limiter's
        threshold and release are plain values. No allocation, no lock. */
    Controls read() const noexcept;

private:
    using RawValue = const std::atomic<float>*;

    std::array<RawValue, numSlots> slotValues {};
    std::array<RawValue, numSlots> sectionSwitches {};   // null for the input and output slots
    RawValue limiterOn = nullptr;
    RawValue limiterThreshold = nullptr;
    RawValue limiterRelease = nullptr;
};
} // namespace velvet
