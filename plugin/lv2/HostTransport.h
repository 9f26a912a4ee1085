// The host's transport as the processor's play head: tempo, beat and
// whether it rolls, from the time:Position objects an LV2 host sends, carried
// forward between them by the frames run.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

namespace velvet::lv2
{
class HostTransport final : public juce::AudioPlayHead
{
public:
    /** Instantiation thread: maps the URIs it reads (nothing without a map). */
    void initialise (const LV2_URID_Map* map, double sampleRate);

    /** Audio thread: takes every time:Position in the sequence. No allocation. */
    void read (const LV2_Atom_Sequence& sequence) noexcept;
    /** Audio thread: moves the position on by frames played at the host's speed. */
    void advance (int frames) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    bool readNumber (const LV2_Atom* atom, double& value) const noexcept;

    struct Urids
    {
        LV2_URID object = 0, blank = 0, position = 0, beat = 0, bar = 0, barBeat = 0,
                 beatsPerBar = 0, beatsPerMinute = 0, speed = 0,
                 atomFloat = 0, atomDouble = 0, atomInt = 0, atomLong = 0;
    } u;

    double framesPerSecond = 48000.0;
    bool known = false;
    double bpm = 0.0, beat = 0.0, speed = 0.0;
};
} // namespace velvet::lv2
