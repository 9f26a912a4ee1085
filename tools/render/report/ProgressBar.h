#pragma once

#include <juce_core/juce_core.h>

namespace velvet::render
{
/** A one-line progress bar on stderr, drawn only when stderr is a terminal.
    Controller thread only. */
class ProgressBar
{
public:
    ProgressBar();

    /** Redraws at most ten times a second; `fraction` 0..1 of all the work,
        every file together. Once a few seconds have passed the bar adds the
        time left, from the pace so far. */
    void show (double fraction, const juce::String& label);

    /** Erases the bar so that other output starts on a clean line. */
    void clear();

private:
    bool enabled;
    bool visible = false;
    juce::uint32 lastDraw = 0;
    double startSeconds = -1.0;
};
} // namespace velvet::render
