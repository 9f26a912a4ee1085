#pragma once

namespace velvet::host
{
/** Message thread only: dispatches pending messages (asynchronous updates
    from a hosted plug-in, such as a changed latency) for about the given
    time. JUCE's own dispatch loop needs modal loops, which the host library
    leaves off. */
void pumpMessages (int milliseconds);
}
