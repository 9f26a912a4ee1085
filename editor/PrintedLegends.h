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
    { "STEREO MASTERING PROCESSOR", 640.000f, 156.998f, 362.502f, 9.002f },
    { "STEREO  \302\267  FOUR TIMES OVERSAMPLED  \302\267  PEAK LIMITED", 368.000f, 592.498f, 579.691f, 9.502f },
    { "TONE CARD", 150.997f, 271.998f, 115.005f, 10.002f },
    { "HOUSE DECK", 167.394f, 293.999f, 82.213f, 6.001f },
    { "INPUT", 111.663f, 587.998f, 52.674f, 10.002f },
    { "OUTPUT", 238.471f, 587.998f, 71.058f, 10.002f },
    { "CLIP", 191.029f, 590.498f, 30.941f, 7.502f },
    { "BODY", 438.686f, 208.996f, 80.628f, 17.004f },
    { "TAPE", 705.446f, 208.996f, 75.108f, 17.004f },
    { "SHEEN", 959.801f, 208.996f, 97.397f, 17.004f },
    { "ATTACK", 1199.064f, 208.996f, 116.873f, 17.004f },
    { "DENSITY", 1449.804f, 208.996f, 125.391f, 17.004f },
    { "LIMITER", 1684.000f, 213.997f, 92.155f, 12.003f },
    { "THRESHOLD", 1670.870f, 260.498f, 99.260f, 10.002f },
    { "GR", 1913.616f, 543.998f, 19.769f, 8.002f },
    { "0", 1680.908f, 295.498f, 7.342f, 9.002f },
    { "\342\210\22210", 1664.810f, 364.164f, 23.440f, 9.002f },
    { "\342\210\22220", 1664.810f, 432.831f, 23.440f, 9.002f },
    { "\342\210\22230", 1664.810f, 501.498f, 23.440f, 9.002f },
    { "1000", 1768.063f, 295.498f, 30.937f, 9.002f },
    { "100", 1775.928f, 409.772f, 23.072f, 9.002f },
    { "10", 1783.793f, 461.870f, 15.207f, 9.002f },
    { "1", 1791.658f, 501.498f, 7.342f, 9.002f },
    { "0", 432.023f, 506.857f, 7.342f, 9.002f },
    { "10", 518.638f, 506.857f, 15.338f, 9.002f },
    { "0", 699.878f, 514.550f, 7.342f, 9.002f },
    { "10", 778.782f, 514.550f, 15.338f, 9.002f },
    { "0", 960.987f, 507.530f, 7.342f, 9.002f },
    { "10", 1045.674f, 507.530f, 15.338f, 9.002f },
    { "0", 1208.023f, 507.857f, 7.342f, 9.002f },
    { "10", 1294.638f, 507.857f, 15.338f, 9.002f },
    { "0", 1466.023f, 507.857f, 7.342f, 9.002f },
    { "10", 1552.638f, 507.857f, 15.338f, 9.002f },
    { "\342\210\22224", 91.775f, 557.809f, 23.702f, 9.002f },
    { "+24", 160.523f, 557.809f, 23.702f, 9.002f },
    { "\342\210\22224", 227.775f, 557.809f, 23.702f, 9.002f },
    { "+24", 296.523f, 557.809f, 23.702f, 9.002f },
}};

/** A printed fader value and the design y of its tick. */
struct ScaleMark
{
    float value, y;
};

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
