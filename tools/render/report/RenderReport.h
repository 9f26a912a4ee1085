#pragma once

#include "delivery/CeilingStage.h"
#include "measure/FullScaleRuns.h"
#include "measure/LoudnessMeter.h"

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

namespace velvet::render
{
/** What a render produced, for the summary and the report picture. */
struct RenderReport
{
    juce::File input, output;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 frames = 0;
    int latencySamples = 0;
    int bits = 24;
    bool dithered = false;
    int inputBits = 0;                        ///< the input file's own sample format
    bool inputFloat = false;
    FullScaleRuns inputClipping;              ///< flat tops at full scale in the input
    LevelFigures inputLevels, outputLevels;   ///< output measured on the file as written
    bool limiterOn = false;
    double thresholdDb = 0.0;                 ///< the limiter threshold in force
    bool gainReductionMeasured = false;       ///< the reference render ran (--gain-reduction, --report)
    double maxGainReductionDb = 0.0;
    juce::int64 samplesOverFullScale = 0;     ///< clipped in an integer file

    std::optional<double> targetLufs, ceilingDbtp;
    std::optional<double> albumOutputLufs;    ///< a track of an album: the album's loudness, which the target is for
    int renders = 1;                          ///< renders through the plug-in, the reference for the meter aside
    double trimDb = 0.0;                      ///< the constant gain after the plug-in
    CeilingMode ceilingMode = CeilingMode::limit;
    std::optional<double> outputReconstructedPeakDb;   ///< the converter's reconstruction of the file, with a ceiling

    LevelTimeline inputTimeline, outputTimeline;
    std::vector<float> inputSpectrumDb, outputSpectrumDb;   ///< third-octave bands, for the report picture only
    std::vector<float> gainReductionDb;       ///< per timeline hop; empty with the limiter off
};
} // namespace velvet::render
