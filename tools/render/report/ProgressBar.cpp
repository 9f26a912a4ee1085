/*
 * Redraws a progress bar in place on stderr, and prints nothing when stderr is not a terminal. The
 * first update starts the clock that the time left is worked out from; clearing erases the line so
 * that other output can follow.
 */
#include "report/ProgressBar.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace velvet::render
{
ProgressBar::ProgressBar()
    : enabled (isatty (STDERR_FILENO) != 0)
{
}

void ProgressBar::show (double fraction, const juce::String& label)
{
    if (! enabled)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    const auto seconds = juce::Time::getMillisecondCounterHiRes() / 1000.0;

    if (startSeconds < 0.0)
        startSeconds = seconds;

    // Updates within 100 ms of the last draw are dropped, but a fraction of 1 gets through, so the
    // bar can end full.
    if (visible && now - lastDraw < 100 && fraction < 1.0)
        return;

    constexpr int width = 30;
    const auto clamped = juce::jlimit (0.0, 1.0, fraction);
    const auto elapsed = seconds - startSeconds;
    juce::String left;

    if (elapsed >= 2.0 && clamped > 0.01 && clamped < 1.0)
    {
        // Assumes a steady pace: 30 s elapsed at 0.25 gives 30 * 0.75 / 0.25 = 90 s, shown as
        // 1:30.
        const auto remaining = (int) std::lround (elapsed * (1.0 - clamped) / clamped);
        left = "  " + juce::String (remaining / 60) + ":" + juce::String (remaining % 60).paddedLeft ('0', 2) + " left";
    }
    const auto filled = (int) (clamped * width);
    const auto bar = juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", width - filled);

    std::fprintf (stderr, "\r\033[K[%s] %3d%%  %s%s", bar.toRawUTF8(), (int) (clamped * 100.0), label.toRawUTF8(), left.toRawUTF8());
    std::fflush (stderr);
    visible = true;
    lastDraw = now;
}

void ProgressBar::clear()
{
    if (! visible)
        return;

    std::fprintf (stderr, "\r\033[K");
    std::fflush (stderr);
    visible = false;
}
} // namespace velvet::render
