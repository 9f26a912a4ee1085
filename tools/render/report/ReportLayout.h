#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cmath>

namespace velvet::render
{
/** Where the report picture puts its plots, so that a reader of the picture
    can map a pixel back to a time and a level. 1600 x 900 pixels. */
namespace reportLayout
{
    inline constexpr int width = 1600, height = 900;
    inline const juce::Rectangle<int> waveform { 80, 100, 1130, 210 };
    inline const juce::Rectangle<int> loudness { 80, 360, 1130, 290 };
    inline const juce::Rectangle<int> reduction { 80, 700, 1130, 140 };
    inline const juce::Rectangle<int> spectrum { 1260, 610, 320, 230 };
    inline constexpr float loudnessTop = 0.0f, loudnessBottom = -48.0f;   ///< LUFS at the loudness plot's edges
    inline constexpr float spectrumRangeDb = 60.0f;                          ///< dB from the spectrum plot's top to its bottom

    /** The x of a frequency in the spectrum plot: 20 Hz to 20 kHz, logarithmic. */
    inline float xOfFrequency (double hz)
    {
        const auto position = std::log (juce::jlimit (20.0, 20000.0, hz) / 20.0) / std::log (1000.0);
        return (float) spectrum.getX() + (float) position * (float) spectrum.getWidth();
    }

    /** The level at the spectrum plot's top edge, in dB: the loudest band
        of either curve, rounded up to 6 dB. */
    inline float spectrumTopDb (float loudestBandDb)
    {
        return std::isfinite (loudestBandDb) ? 6.0f * std::ceil (loudestBandDb / 6.0f) : 0.0f;
    }

    /** The y of a band level in the spectrum plot (clamped to it). */
    inline float yOfBand (float db, float topDb)
    {
        const auto clamped = juce::jlimit (topDb - spectrumRangeDb, topDb, std::isfinite (db) ? db : topDb - spectrumRangeDb);
        return (float) spectrum.getY() + (topDb - clamped) / spectrumRangeDb * (float) spectrum.getHeight();
    }

    /** The largest gain reduction the reduction plot shows, in dB: 3 dB
        steps, enough for the file's deepest. */
    inline float reductionRange (double maxReductionDb)
    {
        return 3.0f * (float) juce::jmax (1.0, std::ceil (maxReductionDb / 3.0));
    }

    /** The x of time `seconds` in a file of `duration` seconds (all plots share it). */
    inline float xOf (double seconds, double duration)
    {
        return (float) waveform.getX() + (float) (seconds / juce::jmax (duration, 1.0e-9)) * (float) waveform.getWidth();
    }

    /** The y of a loudness in the loudness plot (clamped to it). */
    inline float yOfLoudness (double lufs)
    {
        const auto clamped = juce::jlimit ((double) loudnessBottom, (double) loudnessTop, lufs);
        return (float) loudness.getY() + (float) ((loudnessTop - clamped) / (loudnessTop - loudnessBottom)) * (float) loudness.getHeight();
    }

    /** The y of a gain reduction in dB (positive) in the reduction plot. */
    inline float yOfReduction (double db, double maxReductionDb)
    {
        const auto range = (double) reductionRange (maxReductionDb);
        return (float) reduction.getY() + (float) juce::jlimit (0.0, 1.0, db / range) * (float) reduction.getHeight();
    }

    /** The colours of the curves, for readers of the picture. */
    inline const juce::Colour background { 0xff16181d }, input { 0xff8a94a6 }, output { 0xffffa722 },
                              target { 0xff40d0ff }, reductionColour { 0xffe04848 },
                              truePeakMark { 0xffff3030 }, samplePeakMark { 0xfff4f4f4 };
}

} // namespace velvet::render
