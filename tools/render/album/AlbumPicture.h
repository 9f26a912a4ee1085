#pragma once

#include "album/AlbumFigures.h"
#include "report/RenderReport.h"

#include <juce_graphics/juce_graphics.h>
#include <vector>

namespace velvet::render
{
/** Where the album picture puts its plots (1600 x 900 pixels), all sharing
    one time axis: the tracks end to end. */
namespace albumLayout
{
    inline constexpr int width = 1600, height = 900;
    inline const juce::Rectangle<int> loudness { 80, 120, 1440, 380 };
    inline const juce::Rectangle<int> truePeak { 80, 550, 1440, 130 };
    inline const juce::Rectangle<int> reduction { 80, 730, 1440, 120 };
    inline constexpr float peakTop = 1.0f, peakBottom = -17.0f;   ///< dBTP at the true-peak plot's edges
}

/** Draws the album: each track's short-term loudness (input grey, master
    orange) and integrated loudness (a white bar across the track) along the
    album, the target, the per-hop true peak against the ceiling and the
    limiter's gain reduction. Any thread; needs no display. */
juce::Image drawAlbumPicture (const std::vector<RenderReport>& tracks, const AlbumFigures& album);

/** Draws the album picture and writes it as PNG. Throws RenderError. */
void writeAlbumPicture (const std::vector<RenderReport>& tracks, const AlbumFigures& album, const juce::File& file);
} // namespace velvet::render
