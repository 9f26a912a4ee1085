#include "host/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// Part of JUCE's message loop on Linux and Windows; declared here because JUCE only exposes
// the loop that drives it when modal loops are enabled.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace velvet::host
{
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
}
