/*
 * Moves played audio from the tap into a loudness meter and keeps the latest readings for display,
 * rebuilding the meter when the tap's format changes.
 */
#include "plugin/desk/MeterFeed.h"

#include "measure/LoudnessMeter.h"

namespace velvet::desk
{
MeterFeed::MeterFeed (MeterTap& source) : tap (source) {}

MeterFeed::~MeterFeed() = default;

void MeterFeed::restart()
{
    meter = std::make_unique<render::LoudnessMeter> (tap.channels(), tap.sampleRate(),
                                                     render::MeterParts { true, false, false });
    generation = tap.formatGeneration();
    current = {};
}

void MeterFeed::drain()
{
    // The meter is first built here, on the first drain, unless restart() was called earlier.
    if (meter == nullptr || generation != tap.formatGeneration())
        restart();

    bool added = false;

    // One pull may not empty the tap, so this repeats until nothing is left.
    for (int got; (got = tap.pull (scratch)) > 0;)
    {
        meter->add (scratch, 0, got);
        added = true;
    }

    if (! added)
        return;

    const auto figures = meter->figures();
    current.shortTermLufs = meter->shortTermLufs();
    current.integratedLufs = figures.loudnessLufs;
    current.truePeakDb = figures.truePeakDb;
}
} // namespace velvet::desk
