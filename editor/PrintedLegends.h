#pragma once

#include <array>

/** Where the plate pictures print their legends, in design units of the
    2048 x 683 canvas. tools/pictures/make_pictures.py writes this file with
    the pictures, so the panel places its readouts and fader travel by the
    print, and the tests check them against it. */
namespace velvet::printed
{
struct Legend
{
    const char* text;   // UTF-8
    float x, y, w, h;   // advance width by cap height
};

inline constexpr std::array<Legend, 40> legends {{
    { "VELMOR", 112.000f, 94.994f, 197.746f, 25.006f },
    { "ASTRANE", 113.000f, 135.498f, 118.203f, 9.502f },
    { "ZAREL MASTER", 368.000f, 146.995f, 259.173f, 19.005f },
    { "STEREO MASTERING PROCESSOR", 640.000f, 155.998f, 399.211f, 10.002f },
    { "STEREO  \302\267  FOUR TIMES OVERSAMPLED  \302\267  PEAK LIMITED", 368.000f, 592.497f, 683.021f, 11.503f },
    { "TONE CARD", 150.997f, 271.998f, 115.005f, 10.002f },
    { "HOUSE DECK", 167.394f, 293.999f, 82.213f, 6.001f },
    { "INPUT", 108.841f, 587.997f, 58.319f, 11.003f },
    { "OUTPUT", 234.658f, 587.997f, 78.683f, 11.003f },
    { "CLIP", 188.326f, 589.998f, 36.348f, 9.002f },
    { "BODY", 438.686f, 208.996f, 80.628f, 17.004f },
    { "TAPE", 705.446f, 208.996f, 75.108f, 17.004f },
    { "SHEEN", 959.801f, 208.996f, 97.397f, 17.004f },
    { "ATTACK", 1199.064f, 208.996f, 116.873f, 17.004f },
    { "DENSITY", 1449.804f, 208.996f, 125.391f, 17.004f },
    { "LIMITER", 1684.000f, 213.997f, 92.155f, 12.003f },
    { "THRESHOLD", 1670.870f, 260.498f, 99.260f, 10.002f },
    { "GR", 1911.203f, 541.998f, 24.593f, 10.002f },
    { "0", 1683.026f, 294.247f, 7.224f, 11.503f },
    { "\342\210\22210", 1667.431f, 362.914f, 22.819f, 11.503f },
    { "\342\210\22220", 1667.431f, 431.581f, 22.819f, 11.503f },
    { "\342\210\22230", 1667.431f, 500.247f, 22.819f, 11.503f },
    { "1000", 1770.929f, 294.247f, 30.071f, 11.503f },
    { "100", 1778.545f, 408.521f, 22.455f, 11.503f },
    { "10", 1786.160f, 460.619f, 14.840f, 11.503f },
    { "1", 1793.776f, 500.247f, 7.224f, 11.503f },
    { "0", 432.081f, 517.606f, 7.224f, 11.503f },
    { "10", 518.887f, 517.606f, 14.840f, 11.503f },
    { "0", 699.937f, 516.299f, 7.224f, 11.503f },
    { "10", 779.031f, 516.299f, 14.840f, 11.503f },
    { "0", 961.045f, 512.279f, 7.224f, 11.503f },
    { "10", 1045.923f, 512.279f, 14.840f, 11.503f },
    { "0", 1208.081f, 511.606f, 7.224f, 11.503f },
    { "10", 1294.887f, 511.606f, 14.840f, 11.503f },
    { "0", 1466.081f, 512.606f, 7.224f, 11.503f },
    { "10", 1552.887f, 512.606f, 14.840f, 11.503f },
    { "\342\210\22224", 97.812f, 557.107f, 22.819f, 11.503f },
    { "+24", 155.368f, 557.107f, 22.819f, 11.503f },
    { "\342\210\22224", 233.812f, 557.107f, 22.819f, 11.503f },
    { "+24", 291.368f, 557.107f, 22.819f, 11.503f },
}};

/** A printed fader value and the design y of its tick. */
struct ScaleMark
{
    float value, y;
};

/** A printed circle or rectangle, in design units. */
struct Circle
{
    float x, y, r;
};

struct Box
{
    float x, y, w, h;
};

/** Each knob's seat, in dial order (INPUT, OUTPUT, then the sections). */
inline constexpr std::array<Circle, 7> knobSeats {{
    { 138.000f, 515.000f, 39.780f },
    { 274.000f, 515.000f, 39.780f },
    { 481.000f, 461.000f, 51.700f },
    { 745.000f, 465.000f, 47.300f },
    { 1009.000f, 457.000f, 50.600f },
    { 1257.000f, 455.000f, 51.700f },
    { 1515.000f, 456.000f, 51.700f },
}};

/** The black bezels round the section display windows (outer edges). */
inline constexpr std::array<Box, 5> windowBezels {{
    { 373.000f, 229.000f, 219.000f, 178.000f },
    { 610.000f, 242.000f, 271.000f, 173.000f },
    { 896.000f, 229.000f, 230.000f, 175.000f },
    { 1140.000f, 230.000f, 236.000f, 171.000f },
    { 1395.000f, 229.000f, 239.000f, 173.000f },
}};

/** The raised limiter plate's outer edge and the clip lamp's steel ring. */
inline constexpr Box limiterPlate { 1660.000f, 194.000f, 306.000f, 366.000f };
inline constexpr Circle clipLampRing { 206.500f, 562.000f, 19.500f };

/** The cap's centre at the top and at the bottom of a fader's range. */
inline constexpr float faderTravelTop = 300.000f, faderTravelBottom = 506.000f;
/** The drawn cap's width and height, as fractions of the fader's width. */
inline constexpr float faderCapWidth = 0.420f, faderCapHeight = 0.330f;

inline constexpr std::array<ScaleMark, 4> thresholdMarks {{
    { 0.0f, 300.000f },
    { -10.0f, 368.667f },
    { -20.0f, 437.333f },
    { -30.0f, 506.000f },
}};
inline constexpr std::array<ScaleMark, 4> releaseMarks {{
    { 1000.0f, 300.000f },
    { 100.0f, 414.274f },
    { 10.0f, 466.372f },
    { 1.0f, 506.000f },
}};
} // namespace velvet::printed
