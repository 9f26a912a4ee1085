#pragma once

#include "pipeline/RenderContext.h"
#include "report/ProgressBar.h"

#include <vector>

namespace velvet::render
{
/** Renders every job, at most `parallel` at once, each with its own plug-in
    instances and its own render thread. Prints each summary to stdout as its
    file finishes and each failure as one line on stderr; one failed file
    does not stop the others. Runs on the controller thread (not the message
    thread). Returns the number of failed files. */
int renderAll (const std::vector<RenderJob>& jobs, const RenderContext& context,
               int parallel, bool json, ProgressBar& progress);
} // namespace velvet::render
