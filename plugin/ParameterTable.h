#pragma once

#include "engine/Controls.h"

#include <array>

namespace velvet
{
/** Parameter ids as the host and the stored state know them. Automation and
    saved projects depend on these exact strings. */
namespace ids
{
    inline constexpr const char* in               = "in";
    inline constexpr const char* weight           = "weight";
    inline constexpr const char* ignite           = "ignite";
    inline constexpr const char* heat             = "heat";
    inline constexpr const char* air              = "air";
    inline constexpr const char* punch            = "punch";
    inline constexpr const char* out              = "out";
    inline constexpr const char* bodyEnabled      = "body_enabled";
    inline constexpr const char* densityEnabled   = "density_enabled";
    inline constexpr const char* tapeEnabled      = "tape_enabled";
    inline constexpr const char* sheenEnabled     = "sheen_enabled";
    inline constexpr const char* attackEnabled    = "attack_enabled";
    inline constexpr const char* limiterEnabled   = "limiter_enabled";
    inline constexpr const char* limiterThreshold = "limiter_threshold";
    inline constexpr const char* limiterRelease   = "limiter_release";
}

/** A continuous parameter: plain range, step, skew and default in its own units. */
struct FloatParameterSpec
{
    const char* id;
    const char* name;
    float start, end, step, skew, defaultValue;
};

/** The seven slot parameters, in the engine's slot order. */
inline constexpr std::array<FloatParameterSpec, numSlots> slotParameters {{
    { ids::in,     "Input (dB)",  -24.0f, 24.0f, 0.001f, 1.0f, 0.0f },
    { ids::weight, "Body",          0.0f,  1.0f, 0.001f, 1.0f, 0.0f },
    { ids::ignite, "Density",       0.0f,  1.0f, 0.001f, 1.0f, 0.0f },
    { ids::heat,   "Tape",          0.0f,  1.0f, 0.001f, 1.0f, 0.0f },
    { ids::air,    "Sheen",         0.0f,  1.0f, 0.001f, 1.0f, 0.0f },
    { ids::punch,  "Attack",        0.0f,  1.0f, 0.001f, 1.0f, 0.0f },
    { ids::out,    "Output (dB)", -24.0f, 24.0f, 0.001f, 1.0f, 0.0f },
}};

/** One tone section: its display name, amount and switch ids and its slot. */
struct SectionRow
{
    const char* displayName;
    const char* amountId;
    const char* enabledId;
    int slot;
};

/** The five sections in panel order (which is not processing order). */
inline constexpr std::array<SectionRow, 5> sectionTable {{
    { "Body",    ids::weight, ids::bodyEnabled,    bodySlot },
    { "Tape",    ids::heat,   ids::tapeEnabled,    tapeSlot },
    { "Sheen",   ids::air,    ids::sheenEnabled,   sheenSlot },
    { "Attack",  ids::punch,  ids::attackEnabled,  attackSlot },
    { "Density", ids::ignite, ids::densityEnabled, densitySlot },
}};

/** The section row that owns a slot (1..5). */
constexpr const SectionRow& sectionForSlot (int slot)
{
    for (const auto& row : sectionTable)
        if (row.slot == slot)
            return row;
    return sectionTable[0];
}

inline constexpr const char* limiterEnabledName = "Limiter Enabled";
inline constexpr bool limiterEnabledDefault = false;
inline constexpr FloatParameterSpec limiterThresholdSpec { ids::limiterThreshold, "Limiter Threshold", -30.0f, 0.0f, 0.01f, 1.0f, -2.0f };
inline constexpr FloatParameterSpec limiterReleaseSpec   { ids::limiterRelease,   "Limiter Release",     1.0f, 1000.0f, 1.0f, 0.35f, 100.0f };

/** Every parameter carries this version hint. */
inline constexpr int parameterVersionHint = 1;

/** Number of host parameters the plug-in creates (the host adds its bypass). */
inline constexpr int numParameters = numSlots + 5 + 3;
} // namespace velvet
