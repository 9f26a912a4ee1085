#pragma once

#include "measure/LoudnessMeter.h"

namespace velvet::render
{
/** The figures of an album as a whole: its loudness gated over all tracks
    together as one programme, its loudest true peak. */
struct AlbumFigures
{
    LevelFigures input, output;
};

/** A track's level relative to its album, in LU: its integrated loudness
    less the album's. */
inline double relativeLevelLu (const LevelFigures& track, const LevelFigures& album)
{
    return track.loudnessLufs - album.loudnessLufs;
}
} // namespace velvet::render
