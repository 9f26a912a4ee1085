#pragma once

#include "plugin/desk/MeterTap.h"

#include <limits>
#include <memory>

namespace velvet::render { class LoudnessMeter; }

namespace velvet::desk
{
/** What the meters beside the transport read. LUFS and dBTP; -inf for none. */
struct MeterReadings
{
    static constexpr double none = -std::numeric_limits<double>::infinity();
    double shortTermLufs = none;   ///< the last 3 s
    double integratedLufs = none;  ///< since the meters last started
    double truePeakDb = none;      ///< the highest since the meters last started
};

/** Feeds what the desk plays into the renderer's loudness meter (the same
    K-weighting, gating and true-peak interpolator as the renderer's
    summaries) and keeps its readings. Message thread. */
class MeterFeed
{
public:
    explicit MeterFeed (MeterTap& tap);
    ~MeterFeed();

    /** Takes whatever the audio thread left in the tap. */
    void drain();

    /** Starts integrating and holding the peak again. */
    void restart();

    const MeterReadings& readings() const noexcept { return current; }

private:
    MeterTap& tap;
    std::unique_ptr<render::LoudnessMeter> meter;
    juce::AudioBuffer<float> scratch { 2, 8192 };
    int generation = -1;
    MeterReadings current;
};
} // namespace velvet::desk
