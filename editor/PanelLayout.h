#pragma once

#include "editor/PrintedLegends.h"

#include <juce_graphics/juce_graphics.h>
#include <algorithm>
#include <array>

/** Every position on the panel, in units of the 2048 x 683 design canvas.
    The code reads these tables; it never repeats a number. */
namespace velvet::layout
{
inline constexpr float designWidth = 2048.0f;
inline constexpr float designHeight = 683.0f;

struct DesignRect
{
    int x, y, w, h;
};

/** Maps a design rectangle to pixels of an area width x height: x and width
    scale with width / 2048, y and height with height / 683, each rounded on
    its own (the size is not derived from the scaled corners). */
inline juce::Rectangle<int> designRect (DesignRect r, int width, int height) noexcept
{
    const auto sx = (float) width * (1.0f / designWidth);
    const auto sy = (float) height / designHeight;
    return { juce::roundToInt ((float) r.x * sx), juce::roundToInt ((float) r.y * sy),
             juce::roundToInt ((float) r.w * sx), juce::roundToInt ((float) r.h * sy) };
}

/** The region of a picture drawn in the panel's geometry (the backdrop and
    the sprite sheet) that lies under a design rectangle. */
inline juce::Image cropSprite (const juce::Image& sheet, DesignRect r)
{
    return sheet.getClippedImage (designRect (r, sheet.getWidth(), sheet.getHeight()));
}

//==============================================================================
// Window
inline constexpr int initialWidth = 1200, initialHeight = 400;
inline constexpr int minWidth = 820, minHeight = 273;
inline constexpr int maxWidth = 1920, maxHeight = 640;
inline constexpr double aspectRatio = 3.0;

//==============================================================================
// Dials: index 0 INPUT, 1 OUTPUT, 2..6 the sections in panel order
// (BODY, TAPE, SHEEN, ATTACK, DENSITY, the order of velvet::sectionTable).
inline constexpr int numDials = 7;
inline constexpr int numSections = 5;
inline constexpr int firstSectionDial = 2;

/** A section dial is centred on cx, with its value box below. */
constexpr DesignRect sectionDialBounds (int cx) { return { cx - 79, 407, 158, 151 }; }

struct DialRow
{
    const char* title;
    DesignRect bounds;
    DesignRect knob;
};

inline constexpr std::array<DialRow, numDials> dialRows {{
    { "INPUT",   { 94, 446, 88, 105 },         { 104, 481, 68, 68 } },
    { "OUTPUT",  { 230, 446, 88, 105 },        { 240, 481, 68, 68 } },
    { "BODY",    sectionDialBounds (482),  { 434, 414, 94, 94 } },
    { "TAPE",    sectionDialBounds (746),  { 702, 422, 86, 86 } },
    { "SHEEN",   sectionDialBounds (1009), { 963, 411, 92, 92 } },
    { "ATTACK",  sectionDialBounds (1257), { 1210, 408, 94, 94 } },
    { "DENSITY", sectionDialBounds (1514), { 1468, 409, 94, 94 } },
}};

inline constexpr int dialTextBoxWidth = 62, dialTextBoxHeight = 19;
inline constexpr int faderTextBoxWidth = 48, faderTextBoxHeight = 17;

/** The value readouts, which scale with the window like everything else:
    INPUT and OUTPUT above their knobs, clear of the printed 12 o'clock tick;
    the sections below the scale's "0" and "10"; the faders below their slots,
    clear of the limiter plate's corner screw. */
inline constexpr std::array<DesignRect, numDials> dialReadouts {{
    { 94, 446, 88, 19 }, { 230, 446, 88, 19 },
    { 445, 531, 74, 26 }, { 709, 531, 74, 26 }, { 972, 531, 74, 26 }, { 1220, 531, 74, 26 }, { 1477, 531, 74, 26 },
}};
inline constexpr std::array<DesignRect, 2> faderReadouts {{ { 1680, 523, 76, 24 }, { 1788, 523, 76, 24 } }};

/** Readout font heights as fractions of the window height. */
inline constexpr float inkReadoutFont = 0.026f;     // INPUT, OUTPUT and the faders, on the pale plate
inline constexpr float sectionReadoutFont = 0.037f; // the sections, on the dark inlays

//==============================================================================
// Sections, in panel order
inline constexpr std::array<const char*, numSections> sectionNames { "BODY", "TAPE", "SHEEN", "ATTACK", "DENSITY" };

/** The animated displays and the plate pieces cut from the sprite sheet. */
inline constexpr std::array<DesignRect, numSections> sectionPlates {{
    { 377, 233, 211, 170 }, { 614, 246, 263, 165 }, { 900, 233, 222, 167 },
    { 1144, 234, 228, 163 }, { 1399, 233, 231, 165 },
}};

/** Darkened while a section is off. */
inline constexpr std::array<DesignRect, numSections> sectionColumns {{
    { 365, 195, 229, 364 }, { 605, 195, 276, 364 }, { 893, 195, 231, 364 },
    { 1135, 195, 245, 364 }, { 1390, 195, 245, 364 },
}};

/** Where the section names are printed on the photograph; they are painted
    out and drawn live in the same places, and a click on one switches its
    section like a click on its knob. */
inline constexpr std::array<DesignRect, numSections> sectionNameAreas {{
    { 385, 198, 188, 39 }, { 631, 198, 224, 39 }, { 913, 198, 191, 39 },
    { 1155, 198, 205, 39 }, { 1410, 198, 205, 39 },
}};

//==============================================================================
// Limiter
inline constexpr DesignRect limiterSwitch { 1891, 203, 60, 30 };
// The faders reach down to hold their readouts below the slots.
inline constexpr std::array<DesignRect, 2> faders {{ { 1674, 285, 89, 262 }, { 1785, 285, 88, 262 } }};
inline constexpr DesignRect meter { 1893, 253, 61, 281 };
inline constexpr DesignRect limiterPanel { 1662, 196, 302, 362 };
inline constexpr DesignRect thresholdLabel { 1666, 250, 109, 31 };
inline constexpr DesignRect releaseLabel { 1787, 250, 92, 31 };

inline constexpr int meterLedCount = 14;

/** The pixel size the meter LED pictures are scaled to for a meter rectangle
    in window pixels. */
inline juce::Rectangle<int> meterLedSize (juce::Rectangle<int> meterPixels) noexcept
{
    return { std::max (1, juce::roundToInt (0.58f * (float) meterPixels.getWidth() * 1.2f)),
             std::max (1, juce::roundToInt (0.86f * (float) meterPixels.getHeight() / (float) meterLedCount * 1.9f)) };
}

//==============================================================================
// Badge, clip lamp, card
inline constexpr DesignRect badge { 1447, 580, 136, 30 };
inline constexpr DesignRect badgeGlyph { 1467, 586, 19, 18 };
inline constexpr DesignRect badgeText { 1490, 583, 72, 24 };
inline constexpr DesignRect badgeLamp { 1561, 587, 16, 16 };
inline constexpr DesignRect clipLamp { 187, 543, 39, 38 };
inline constexpr DesignRect cardArea { 115, 163, 185, 216 };
inline constexpr DesignRect cardBox { 146, 190, 125, 175 };

//==============================================================================
// TAPE display pieces
inline constexpr std::array<DesignRect, 2> reelBoxes {{ { 617, 249, 125, 125 }, { 748, 249, 125, 125 } }};
inline constexpr std::array<DesignRect, 2> tapeLamps {{ { 634, 377, 36, 36 }, { 823, 377, 36, 36 } }};

//==============================================================================
// Pieces cut from the sprite sheet (in its own geometry)
inline constexpr DesignRect faderCapSprite { 1696, 346, 45, 44 };
inline constexpr std::array<DesignRect, 2> reelSprites {{ { 617, 249, 126, 125 }, { 748, 249, 125, 125 } }};

/** Regions of the backdrop whose printed content is painted out: the five
    section names, the "THRESHOLD" label and the place behind the card. */
inline constexpr std::array<DesignRect, 7> paintedOutRegions {{
    { 385, 198, 188, 39 }, { 631, 198, 224, 39 }, { 913, 198, 191, 39 },
    { 1155, 198, 205, 39 }, { 1410, 198, 205, 39 },
    { 1665, 246, 111, 38 },
    { 132, 185, 154, 186 },
}};
} // namespace velvet::layout
