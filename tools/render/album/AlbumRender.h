#pragma once

#include "pipeline/RenderContext.h"
#include "report/ProgressBar.h"

#include <vector>

namespace velvet::render
{
/** Masters several files as one album with one setting: with a loudness
    target, one limiter threshold and one trim, found for the album's
    loudness as a whole, serve every track, so the tracks keep their levels
    relative to each other. `gapless` renders the tracks as one continuous
    stream through one instance and cuts it at the tracks' boundaries to the
    sample, so the outputs joined end to end equal the render of the joined
    inputs. Every input is opened and checked before anything is rendered,
    and every output is finished before any is renamed into place: a
    failure leaves none of them. Prints one summary per track and one for
    the album (stdout), a failure as one line (stderr). Controller thread.
    Returns 0, or 1 after a failure. The work itself is AlbumMaster's. */
int renderAlbum (const std::vector<RenderJob>& jobs, const RenderContext& context, bool gapless,
                 bool json, const juce::File& albumPicture, ProgressBar& progress);
} // namespace velvet::render
