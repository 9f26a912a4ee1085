/*
 * Drives and reads an X server over connections separate from the framework's own. One connection
 * is shared by the free functions and lasts as long as the program; each XTestPointer opens
 * another and closes it when destroyed. Xlib buffers requests, so the methods that send input or
 * resize a window end with XSync, which returns once the server has processed them. The macro has
 * to be defined before the framework's header is included.
 */
#if defined (__linux__)
 // The framework's X11 declarations (its display connection) in this file only.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "XTestPointer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace velvet::testing
{
namespace
{
    ::Display* asDisplay (void* d) { return static_cast<::Display*> (d); }
}

namespace
{
    /** The tests' own connection. It stays open: a bare X server resets,
        forgetting its atoms, when its last client leaves. */
    ::Display* testConnection()
    {
        // Opened on the first call only. If that fails, the null is kept for good, so both callers
        // test for it.
        static auto* const d = XOpenDisplay (nullptr);
        return d;
    }
}

void prepareBareXServer()
{
    if (auto* d = testConnection())
    {
        // The False argument makes the server create a missing atom; one that exists is simply
        // looked up, so repeating the call does no harm.
        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                  "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                                  "_MOTIF_WM_HINTS", "_NET_WM_STATE_FULLSCREEN" })
            XInternAtom (d, name, False);
        XSync (d, False);
    }
}

bool deliverQueuedXEvents()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* frameworkConnection = system != nullptr ? system->getDisplay() : nullptr;
    auto* d = testConnection();

    // With no peer there is no window to address the wake message to.
    if (frameworkConnection == nullptr || d == nullptr || juce::ComponentPeer::getNumPeers() == 0)
        return false;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;

        // QueuedAlready counts what Xlib has already read, without reading from the connection.
        // The lock is released before the message is sent, which uses the tests' connection.
        if (XEventsQueued (frameworkConnection, QueuedAlready) == 0)
            return false;
    }

    static const auto wake = XInternAtom (d, "VELVET_TEST_WAKE", False);
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = (Window) (juce::pointer_sized_uint) juce::ComponentPeer::getPeer (0)->getNativeHandle();
    message.xclient.message_type = wake;
    message.xclient.format = 32;
    // With an empty event mask the server delivers to the client that created the window, so the
    // framework receives this although another connection sent it.
    XSendEvent (d, message.xclient.window, False, NoEventMask, &message);
    XSync (d, False);
    // True means events were waiting, not that they have been handled: the caller must still run
    // the message loop and ask again, as pump() does.
    return true;
}

// A null name selects the display in the DISPLAY variable. Check isOpen() before calling the other
// methods, as they use the connection untested.
XTestPointer::XTestPointer() : display (XOpenDisplay (nullptr)) {}

XTestPointer::~XTestPointer()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

void XTestPointer::moveTo (juce::Point<int> p)
{
    XTestFakeMotionEvent (asDisplay (display), -1, p.x, p.y, CurrentTime);
    XSync (asDisplay (display), False);
}

void XTestPointer::button (bool down)
{
    XTestFakeButtonEvent (asDisplay (display), 1, down ? True : False, CurrentTime);
    XSync (asDisplay (display), False);
}

void XTestPointer::key (const char* keysymName, bool down)
{
    auto* d = asDisplay (display);
    // The extension takes keycodes, so the name becomes a keysym and then the keycode the current
    // keyboard mapping has for it.
    XTestFakeKeyEvent (d, XKeysymToKeycode (d, XStringToKeysym (keysymName)), down ? True : False, CurrentTime);
    XSync (d, False);
}

juce::Array<juce::uint32> XTestPointer::grab (juce::Rectangle<int> area)
{
    juce::Array<juce::uint32> pixels;
    auto* d = asDisplay (display);
    XSync (d, False);
    // Reads the root window in screen coordinates; the area must lie within the screen, or the
    // server answers with an error. A null image gives an empty array, so callers compare the
    // size.
    auto* image = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(),
                             (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            pixels.add ((juce::uint32) XGetPixel (image, x, y));

    // The image belongs to the caller of XGetImage and is freed once its pixels are copied.
    XDestroyImage (image);
    return pixels;
}

void XTestPointer::resizeWindow (void* nativeWindow, int width, int height)
{
    auto* d = asDisplay (display);
    XResizeWindow (d, (Window) (juce::pointer_sized_uint) nativeWindow, (unsigned) width, (unsigned) height);
    XSync (d, False);
}
} // namespace velvet::testing
