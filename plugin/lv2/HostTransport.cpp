/*
 * Keeps a tempo, beat and speed that follow the host. initialise() maps URIs to the numbers that
 * read() compares against, read() updates the fields each position object carries, and advance()
 * moves the beat on between objects. getPosition() reports nothing until a first object has set
 * known.
 */
#include "plugin/lv2/HostTransport.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>
#include <cmath>

namespace velvet::lv2
{
void HostTransport::initialise (const LV2_URID_Map* map, double sampleRate)
{
    framesPerSecond = sampleRate > 0.0 ? sampleRate : 48000.0;

    // Without a map the numbers stay 0, which is no valid URID, and read() returns at once.
    if (map == nullptr)
        return;

    const auto m = [map] (const char* uri) { return map->map (map->handle, uri); };
    // Filled by position, so the order must match the members of Urids.
    u = { m (LV2_ATOM__Object), m (LV2_ATOM__Blank), m (LV2_TIME__Position), m (LV2_TIME__beat), m (LV2_TIME__bar),
          m (LV2_TIME__barBeat), m (LV2_TIME__beatsPerBar), m (LV2_TIME__beatsPerMinute), m (LV2_TIME__speed),
          m (LV2_ATOM__Float), m (LV2_ATOM__Double), m (LV2_ATOM__Int), m (LV2_ATOM__Long) };
}

// Checks type and size before reading the body. On false, value may already hold a non-finite
// number, so callers use it only on true.
bool HostTransport::readNumber (const LV2_Atom* atom, double& value) const noexcept
{
    if (atom == nullptr)
        return false;

    if (atom->type == u.atomFloat && atom->size >= sizeof (float))
        value = reinterpret_cast<const LV2_Atom_Float*> (atom)->body;
    else if (atom->type == u.atomDouble && atom->size >= sizeof (double))
        value = reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
    else if (atom->type == u.atomInt && atom->size >= sizeof (int32_t))
        value = reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
    else if (atom->type == u.atomLong && atom->size >= sizeof (int64_t))
        value = (double) reinterpret_cast<const LV2_Atom_Long*> (atom)->body;
    else
        return false;

    return std::isfinite (value);
}

void HostTransport::read (const LV2_Atom_Sequence& sequence) noexcept
{
    if (u.position == 0)
        return;

    LV2_ATOM_SEQUENCE_FOREACH (&sequence, event)
    {
        if (event->body.type != u.object && event->body.type != u.blank)
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != u.position)
            continue;

        const LV2_Atom *beatAtom = nullptr, *barAtom = nullptr, *barBeatAtom = nullptr, *perBarAtom = nullptr,
                       *bpmAtom = nullptr, *speedAtom = nullptr;
        // Properties the object lacks leave their pointers null, which readNumber() rejects, so
        // the old values stay.
        lv2_atom_object_get (object, u.beat, &beatAtom, u.bar, &barAtom, u.barBeat, &barBeatAtom,
                             u.beatsPerBar, &perBarAtom, u.beatsPerMinute, &bpmAtom, u.speed, &speedAtom, 0);

        double value = 0.0, bar = 0.0, barBeat = 0.0, perBar = 0.0;
        if (readNumber (bpmAtom, value) && value > 0.0)
            bpm = value;
        if (readNumber (speedAtom, value))
            speed = value;
        // Without a beat it is worked out from the bar: bar 2 with 4 beats per bar and bar beat
        // 1.5 gives 9.5.
        if (readNumber (beatAtom, value))
            beat = value;
        else if (readNumber (barAtom, bar) && readNumber (barBeatAtom, barBeat) && readNumber (perBarAtom, perBar))
            beat = bar * perBar + barBeat;

        known = true;
    }
}

void HostTransport::advance (int frames) noexcept
{
    // At 48000 Hz, 120 bpm and speed 1, 24000 frames add one beat. A negative speed moves back.
    if (known && speed != 0.0 && bpm > 0.0)
        beat += (double) frames * speed * bpm / (60.0 * framesPerSecond);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostTransport::getPosition() const
{
    if (! known)
        return {};

    PositionInfo info;
    if (bpm > 0.0)
        info.setBpm (bpm);
    info.setPpqPosition (beat);
    info.setIsPlaying (speed != 0.0);
    return info;
}
} // namespace velvet::lv2
