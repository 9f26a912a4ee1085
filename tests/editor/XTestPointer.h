#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velvet::testing
{
/** Creates the window-manager atoms on the X server. JUCE 7.0.5 looks them
    up without creating them and then uses atom 0 in window calls, which a
    bare Xvfb (no window manager has made them) answers with a fatal BadAtom.
    Call it before JUCE's GUI starts. */
void prepareBareXServer();

/** Hands the framework's event loop the X events that have already reached
    the program but wait in Xlib's queue. Xlib reads every event that has
    arrived whenever it reads a reply (a focus query, say) and the
    framework's repaints look through the arrived events for their own; the
    loop, which takes events only when its connection has new data, leaves
    those in the queue until something else arrives, which at rest can be
    seconds later, in the middle of a test. A late focus event then gives the
    window's focus to the panel, and a late press reads the pointer's state
    of that later moment. So when events wait, a message of no meaning to the
    framework is sent to one of its windows: its arrival wakes the loop,
    which then handles everything queued before it. Returns whether any
    events were waiting. Message thread. */
bool deliverQueuedXEvents();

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

    /** Move and press, each done by the server by the time it returns. */
    void moveTo (juce::Point<int> screenPosition);
    void button (bool down);
    /** Holds down or lets go of a key by its X name ("Control_L", "Alt_L"). */
    void key (const char* keysymName, bool down);

    /** The screen's pixels in an area, row by row. */
    juce::Array<juce::uint32> grab (juce::Rectangle<int> screenArea);

    /** Resizes a window from this connection, as a window manager would,
        and waits until the server has done it. */
    void resizeWindow (void* nativeWindow, int width, int height);

private:
    void* display = nullptr;
};
} // namespace velvet::testing
