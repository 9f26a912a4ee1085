#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velvet
{
/** Gives the native window that shows a component a background colour of its
    own, which the window system paints at once into any area a resize
    uncovers, before the component paints there. The framework creates its
    X11 windows with no background, so a growing window shows whatever lay
    beneath (a white frame under common window managers) until the next
    paint. Does nothing where the window system paints no background of its
    own (Windows, macOS) or the component has no window. Message thread. */
void setWindowBackground (juce::Component&, juce::Colour);
} // namespace velvet
