#pragma once

#include "delivery/CeilingStage.h"
#include "hosting/PluginSetup.h"
#include "hosting/PluginSource.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <optional>

namespace velvet::render
{
/** One input file, where its master goes and, if asked, its report picture. */
struct RenderJob
{
    juce::File input, output, report;
};

/** How the masters are delivered: the loudness target, the true-peak
    ceiling and the dither of integer files. */
struct DeliveryOptions
{
    std::optional<double> targetLufs, ceilingDbtp;
    bool bestEffort = false;   ///< write the closest result when the target is out of reach
    bool dither = true;
    bool gainReduction = false;   ///< measure the limiter's gain reduction (a second render, beside the first)
    CeilingMode ceilingMode = CeilingMode::limit;   ///< how the ceiling is kept
};

/** What every render of a run shares: where the plug-in instances come
    from (the built bundle, or a program's own source), how each is set up,
    and how the masters are delivered. */
struct RenderContext
{
    const PluginSource& plugin;
    const PluginSetup& setup;
    int blockSize = 512;
    int bits = 24;
    const std::atomic<bool>& cancelled;
    DeliveryOptions delivery {};
};
} // namespace velvet::render
