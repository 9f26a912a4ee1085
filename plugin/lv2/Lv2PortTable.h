// The LV2 bundle's ports: where each one sits and what a parameter's control
// port declares. The instance, the UI and the bundle description read the
// layout from here, so the code and the .ttl files cannot disagree.
#pragma once

#include "plugin/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <cstdint>
#include <vector>

namespace velvet::lv2
{
/** Port indices: stereo audio in and out, the fifteen parameters in host
    order, the latency report, the host's bypass and the host's transport. */
inline constexpr uint32_t audioInputPorts[2] { 0, 1 };
inline constexpr uint32_t audioOutputPorts[2] { 2, 3 };
inline constexpr uint32_t firstParameterPort = 4;
inline constexpr uint32_t latencyPort = firstParameterPort + numParameters;
inline constexpr uint32_t enabledPort = latencyPort + 1;
inline constexpr uint32_t transportPort = enabledPort + 1;
inline constexpr uint32_t numPorts = transportPort + 1;

/** What one parameter's control port declares, in the parameter's own units.
    The range and default are the parameter table's exact numbers (the
    framework's normalised round trip would turn a 0 dB default into 0.0000019). */
struct ParameterPort
{
    juce::String symbol;            ///< the parameter id
    juce::String name;
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    float step = 0.0f;              ///< the parameter's step (0: a switch)
    bool toggled = false;           ///< a switch: 0 off, 1 on
    bool integer = false;           ///< whole steps (the release)
    bool logarithmic = false;       ///< a skewed range: hosts draw it on a log scale
    const char* unit = nullptr;     ///< "db", "ms" (LV2 units) or none
};

/** A plain value on a step grid, as a port shows it: the framework's float
    arithmetic leaves 0 dB at 0.0000019, which reads back here as 0. */
float onStepGrid (float plainValue, float step) noexcept;

/** The fifteen parameter ports in host order (the processor's parameter
    order). Message thread or instantiation; allocates. */
std::vector<ParameterPort> describeParameterPorts (juce::AudioProcessor& processor);
} // namespace velvet::lv2
