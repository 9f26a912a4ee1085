#pragma once

#include "CommandLine.h"
#include "pipeline/RenderContext.h"

#include <vector>

namespace velvet::render
{
/** Pairs every input with its output file:
    - one input and `-o FILE`: that file (its extension picks the format);
    - `-o DIR` (an existing directory, a path ending in '/', or several
      inputs): DIR/<input name>.<format>, the directory made if missing;
    - no `-o`: <input name>-mastered.<format> beside the input.
    <format> is --format, or wav. Throws UsageError or RenderError when an
    output would overwrite its input or two inputs would share an output. */
std::vector<RenderJob> planOutputs (const RenderOptions& options);

/** The directory the demo writes to: -o, or the current directory; made if
    missing. Throws RenderError. */
juce::File demoDirectory (const RenderOptions& options);
} // namespace velvet::render
