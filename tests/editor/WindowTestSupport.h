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

/** Dispatches the message thread's and the X server's events for `ms`. */
inline void pump (int ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace velvet::testing
