#pragma once

// What the test programs that show the panel in a real window on an X
// display share: the GUI started on a bare X server, and a message pump.
#include "XTestPointer.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <memory>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace velvet::testing
{
/** Starts the framework's GUI for the whole program, after giving a bare X
    server the atoms the framework needs. Register it once per program with
    ::testing::AddGlobalTestEnvironment. */
struct WindowEnvironment final : ::testing::Environment
{
    void SetUp() override
    {
        prepareBareXServer();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { gui.reset(); }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

/** Dispatches the message thread's and the X server's events for `ms`,
    each X event as soon as it has reached the program (see
    deliverQueuedXEvents), and once more at the end however late the thread
    got there: by the time it returns, the panel has handled every event the
    server sent before the call. */
inline void pump (int ms)
{
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    const auto end = now() + ms;

    while (now() < end)
    {
        deliverQueuedXEvents();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    // However late the thread came back: what has arrived is handled before
    // the test goes on (a wake takes a moment to come back from the server).
    const auto patience = now() + 1000.0;

    for (;;)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}

        if (! deliverQueuedXEvents() || now() >= patience)
            break;

        juce::Thread::sleep (1);
    }
}
} // namespace velvet::testing
