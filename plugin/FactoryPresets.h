#pragma once

#include "plugin/ParameterTable.h"

#include <array>

namespace velvet
{
/** One factory preset: a complete setting of every control. The five
    section switches stay on; a section that a preset does not use has the
    amount 0 and costs nothing. Values lie on the parameters' steps. */
struct FactoryPreset
{
    const char* name;
    const char* purpose;                     ///< one line for listings
    float inputDb;
    float body, density, tape, sheen, attack; ///< weight, ignite, heat, air, punch
    float outputDb;
    bool limiterOn;
    float thresholdDb;
    float release;
};

/** The factory bank. The build writes each as "<name>.vstpreset" and the
    install step puts them where VST3 hosts list a vendor's presets; the
    plug-in's own program list is not affected.

    How the bank was set: amounts stay where each section still sounds like
    a finishing touch on full mixes (above about 0.6 Density and Tape become
    effects); the limiter is on in all of them, with the threshold giving the
    loudness the style usually asks for, a slow release where the material
    sustains and a fast one where loudness matters more than breath. */
inline constexpr std::array<FactoryPreset, 10> factoryPresets {{
    //  name                 purpose                                                        in   body  dens  tape  sheen atk   out  lim   thr    rel
    { "Gentle Glue",        "light density and tape that hold a mix together; peaks only",  0.f, 0.10f, 0.30f, 0.15f, 0.10f, 0.00f, 0.f, true, -1.5f, 300.f },
    { "Loud Modern",        "dense, bright and loud for pop and electronic releases",      0.f, 0.30f, 0.50f, 0.20f, 0.30f, 0.35f, 0.f, true, -7.0f,  60.f },
    { "Warm Tape",          "rounded tape colour and a little weight, highs left alone",   0.f, 0.25f, 0.15f, 0.60f, 0.00f, 0.10f, 0.f, true, -2.0f, 200.f },
    { "Airy Lift",          "open top end for dull or dense mixes",                        0.f, 0.05f, 0.10f, 0.05f, 0.55f, 0.10f, 0.f, true, -1.0f, 150.f },
    { "Punchy",             "drums forward: transients lifted over a firm low end",        0.f, 0.30f, 0.20f, 0.10f, 0.15f, 0.60f, 0.f, true, -3.0f,  80.f },
    { "Transparent Limit",  "no colour at all: the limiter alone, 3 dB louder",            0.f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.f, true, -3.0f, 150.f },
    { "Deep Foundation",    "more weight under kick and bass, low mids kept clear",        0.f, 0.55f, 0.20f, 0.15f, 0.05f, 0.15f, 0.f, true, -2.0f, 120.f },
    { "Soft Vintage",       "soft, round and slow: tape and density with a lazy release",  0.f, 0.20f, 0.25f, 0.45f, 0.00f, 0.00f, 0.f, true, -1.5f, 450.f },
    { "Club Pressure",      "dense low end and bite for the dance floor, fast release",    0.f, 0.45f, 0.60f, 0.25f, 0.20f, 0.40f, 0.f, true, -6.0f,  40.f },
    { "Acoustic Polish",    "a touch of air and detail for acoustic and vocal music",      0.f, 0.05f, 0.10f, 0.10f, 0.25f, 0.15f, 0.f, true, -1.0f, 250.f },
}};

/** One host parameter's value in a preset, in the parameter's own units. */
struct PresetValue
{
    const char* id;
    float value;
};

/** A preset as the values of all fifteen host parameters (switches 0 or 1). */
constexpr std::array<PresetValue, numParameters> parameterValues (const FactoryPreset& p)
{
    return {{ { ids::in, p.inputDb }, { ids::weight, p.body }, { ids::ignite, p.density }, { ids::heat, p.tape },
              { ids::air, p.sheen }, { ids::punch, p.attack }, { ids::out, p.outputDb },
              { ids::bodyEnabled, 1.0f }, { ids::densityEnabled, 1.0f }, { ids::tapeEnabled, 1.0f },
              { ids::sheenEnabled, 1.0f }, { ids::attackEnabled, 1.0f },
              { ids::limiterEnabled, p.limiterOn ? 1.0f : 0.0f }, { ids::limiterThreshold, p.thresholdDb },
              { ids::limiterRelease, p.release } }};
}
} // namespace velvet
