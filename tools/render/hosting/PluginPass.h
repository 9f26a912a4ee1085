#pragma once

#include "hosting/HostedPlugin.h"

#include <atomic>
#include <functional>

namespace velvet::render
{
/** Runs the whole of `input` through a prepared instance in blocks of
    `blockSize`, followed by `latency` frames of silence that flush the
    plug-in's delay, and returns the output with the first `latency`
    samples dropped: the same length as the input, sample-aligned with it.
    `progress` gets 0..1 as blocks finish. Render thread. Throws RenderError
    (naming `what`) when `cancelled` becomes true. */
juce::AudioBuffer<float> renderThrough (HostedPlugin& plugin, const juce::AudioBuffer<float>& input,
                                        int latency, int blockSize, const std::atomic<bool>& cancelled,
                                        const std::function<void (double)>& progress, const juce::String& what);
} // namespace velvet::render
