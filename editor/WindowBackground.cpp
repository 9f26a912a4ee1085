#if defined (__linux__)
 // The framework's X11 declarations (its display connection) in this file only.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "editor/WindowBackground.h"

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace velvet
{
void setWindowBackground (juce::Component& component, juce::Colour colour)
{
   #if JUCE_LINUX
    auto* peer = component.getPeer();

    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return;

    // The framework loads libX11 at run time and offers no call for a
    // window's background: take it from the library already loaded.
    using SetBackground = int (*) (::Display*, ::Window, unsigned long);
    using Flush = int (*) (::Display*);
    static const auto calls = []
    {
        auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        return std::make_pair (library != nullptr ? (SetBackground) dlsym (library, "XSetWindowBackground") : nullptr,
                               library != nullptr ? (Flush) dlsym (library, "XFlush") : nullptr);
    }();

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (calls.first == nullptr || calls.second == nullptr || display == nullptr)
        return;

    // A TrueColor pixel; the framework's windows are 24- or 32-bit.
    const auto pixel = (unsigned long) colour.getARGB() | 0xff000000ul;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    calls.first (display, (::Window) peer->getNativeHandle(), pixel);
    calls.second (display);
   #else
    juce::ignoreUnused (component, colour);
   #endif
}
} // namespace velvet
