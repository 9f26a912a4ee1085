#pragma once

#include <juce_graphics/juce_graphics.h>

/** The strip's palette: dark, like the panel's display windows, with the
    amber of its lamps for what is live. */
namespace velvet::desk::colours
{
inline const juce::Colour strip { 0xff1b1c1f };
inline const juce::Colour well { 0xff0e0f11 };
inline const juce::Colour wave { 0xff5b6470 };
inline const juce::Colour wavePlayed { 0xffd9a441 };
inline const juce::Colour playhead { 0xfff2e6c9 };
inline const juce::Colour text { 0xffe8e4da };
inline const juce::Colour dimText { 0xff8d929a };
inline const juce::Colour warning { 0xfff0b453 };
inline const juce::Colour button { 0xff2c2e33 };
inline const juce::Colour buttonOn { 0xff8a6420 };
} // namespace velvet::desk::colours
