#pragma once

#include <juce_core/juce_core.h>

/** The desk window's geometry: the panel keeps its 3:1 sizes and the strip
    and the menu bar scale with its width. */
namespace velvet::desk::layout
{
inline constexpr int minWidth = 820, maxWidth = 1920, defaultWidth = 1200;

/** Scale of the strip's drawing: 1 at the default width. */
inline float scale (int width) noexcept { return (float) width / (float) defaultWidth; }

inline int menuBarHeight (int width) noexcept { return juce::jmax (20, juce::roundToInt (24.0f * scale (width))); }
inline int panelHeight (int width) noexcept { return juce::roundToInt ((double) width / 3.0); }
inline int stripHeight (int width) noexcept { return juce::roundToInt (0.09 * width); }

/** The whole window's content height at a width. */
inline int windowHeight (int width) noexcept { return menuBarHeight (width) + panelHeight (width) + stripHeight (width); }
} // namespace velvet::desk::layout
