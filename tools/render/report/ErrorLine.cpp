/*
 * Flattens a message's line breaks to spaces, so that an error takes one stderr line.
 */
#include "report/ErrorLine.h"

#include <cstdio>

namespace velvet::render
{
void printError (const juce::String& message)
{
    const auto oneLine = message.replaceCharacters ("\r\n", "  ");
    std::fprintf (stderr, "velvet-render: %s\n", oneLine.toRawUTF8());
    std::fflush (stderr);
}
} // namespace velvet::render
