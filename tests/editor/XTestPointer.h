#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velvet::testing
{
/** Creates the window-manager atoms on the X server. JUCE 7.0.5 looks them
    up without creating them and then uses atom 0 in window calls, which a
    bare Xvfb (no window manager has made them) answers with a fatal BadAtom.
    Call it before JUCE's GUI starts. */
void prepareBareXServer();

/** The X server's own pointer, moved and pressed through the X test
    extension, so that events reach a hosted plug-in's window the way a
    user's do. Also reads back what the screen shows. Kept apart from the
    tests because Xlib's macros clash with GoogleTest's names. */
class XTestPointer
{
public:
    XTestPointer();
    ~XTestPointer();

    bool isOpen() const noexcept { return display != nullptr; }

    void moveTo (juce::Point<int> screenPosition);
    void button (bool down);

    /** The screen's pixels in an area, row by row. */
    juce::Array<juce::uint32> grab (juce::Rectangle<int> screenArea);

    /** Resizes a window from this connection, as a window manager would,
        and waits until the server has done it. */
    void resizeWindow (void* nativeWindow, int width, int height);

private:
    void* display = nullptr;
};
} // namespace velvet::testing
