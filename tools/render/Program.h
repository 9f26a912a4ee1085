#pragma once

#include "CommandLine.h"

#include <atomic>

namespace velvet::render
{
/** Does what the options ask: loads the bundle, saves settings, renders the
    demo or the given files. Runs on a controller thread while the main thread
    runs the JUCE message loop. Returns the exit code: 0 success, 1 a failure,
    2 a usage error, 130 interrupted. */
int runProgram (const RenderOptions& options, const std::atomic<bool>& cancelled);
} // namespace velvet::render
