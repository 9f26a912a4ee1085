#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <optional>
#include <vector>

namespace velvet::render
{
/** How the renderer keeps a master under its true-peak ceiling. */
enum class CeilingMode
{
    limit,   ///< a true-peak limiter as the last stage: only the peaks over the ceiling are lowered
    trim     ///< one constant gain for the whole master, brought down until its highest peak fits
};

/** The mode's name on the command line and in the summary: "limit", "trim". */
const char* ceilingModeName (CeilingMode mode);

/** The mode of a command-line name, nothing for another name. */
std::optional<CeilingMode> ceilingModeNamed (const juce::String& name);

/** The true-peak limiter stage (TruePeakLimiter) over a whole render, in
    place: after the plug-in, before the dither. `ceilingDbtp` in dBTP. */
void limitToCeiling (juce::AudioBuffer<float>& audio, double sampleRate, double ceilingDbtp);

/** The peak of the waveform a converter reconstructs from `audio`, in dBTP
    (ConverterReconstruction, the larger of the sharp and the half-band
    filter's), all channels, each on a thread of its own; -inf for silence. */
double reconstructedPeakDb (const juce::AudioBuffer<float>& audio);

/** The peak a ceiling is judged by: the stricter of BS.1770's 4x true peak
    and the converter's reconstruction (both dBTP). */
inline double ceilingPeakDb (double truePeak4xDb, double reconstructedDb)
{
    return std::max (truePeak4xDb, reconstructedDb);
}
} // namespace velvet::render
