#pragma once

#include <juce_core/juce_core.h>

namespace velvet::render
{
/** Prints "velvet-render: <message>" as one line on stderr. */
void printError (const juce::String& message);
} // namespace velvet::render
