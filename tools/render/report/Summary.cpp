/*
 * Turns a finished RenderReport into text for people and JSON for programs. Both forms rest on the
 * same helpers: targetShortfallLu decides how far the loudness is from its target, and
 * warningLines supplies the warnings. deliveryLines words the verdicts on target, ceiling, trim
 * and dither for the text summary, while formatSummaryJson works out the same verdicts as separate
 * values. Nothing here changes the report or keeps state between calls.
 */
#include "report/Summary.h"

#include <cmath>

namespace velvet::render
{
namespace
{
    // Rounds to a tenth and right-aligns the figure with its unit. For example -0.04 rounds to
    // -0.0 and prints as "0.0". Text longer than `width` is not cut, so it would push the later
    // columns to the right.
    juce::String level (double value, const char* unit, int width)
    {
        // Adding 0 turns a rounded -0.0 into 0.0.
        const auto text = std::isfinite (value) ? juce::String (std::round (value * 10.0) / 10.0 + 0.0, 1) : juce::String ("-inf");
        return (text + " " + unit).paddedLeft (' ', width);
    }

    // The name takes 2 + 8 characters and the figures 13, 13, 13 and 10. The heading in
    // formatSummary repeats these widths by hand, so a change to one needs the other.
    juce::String row (const char* name, const LevelFigures& f)
    {
        return juce::String ("  ") + juce::String (name).paddedRight (' ', 8)
             + level (f.samplePeakDb, "dBFS", 13) + level (f.truePeakDb, "dBTP", 13)
             + level (f.loudnessLufs, "LUFS", 13) + level (f.loudnessRangeLu, "LU", 10);
    }

    // JSON has no infinity or NaN, so such a figure becomes an empty var, written as null. Finite
    // figures keep three decimals: -14.23456 becomes -14.235.
    juce::var number (double value)
    {
        return std::isfinite (value) ? juce::var (std::round (value * 1000.0) / 1000.0 + 0.0) : juce::var();
    }

    juce::var figures (const LevelFigures& f)
    {
        // DynamicObject is reference counted; the var returned below takes hold of it, so it is
        // never deleted by hand.
        auto* object = new juce::DynamicObject();
        object->setProperty ("sample_peak_dbfs", number (f.samplePeakDb));
        object->setProperty ("true_peak_dbtp", number (f.truePeakDb));
        object->setProperty ("integrated_lufs", number (f.loudnessLufs));
        object->setProperty ("loudness_range_lu", number (f.loudnessRangeLu));
        return juce::var (object);
    }
}

// Positive when the output is too quiet: a target of -14 with -15.2 measured gives 1.2. For a
// track of an album the album's loudness is compared, so a single quiet track does not count as a
// miss. A silent output at -inf gives an infinite shortfall.
std::optional<double> targetShortfallLu (const RenderReport& r)
{
    if (! r.targetLufs)
        return std::nullopt;

    return *r.targetLufs - r.albumOutputLufs.value_or (r.outputLevels.loudnessLufs);
}

juce::String sampleFormatName (int bits, bool isFloat)
{
    return juce::String (bits) + (isFloat ? "-bit float" : "-bit");
}

juce::StringArray warningLines (const RenderReport& r)
{
    juce::StringArray lines;

    if (r.inputClipping.runs > 0)
    {
        const auto at = r.sampleRate > 0.0 ? (double) r.inputClipping.firstFrame / r.sampleRate : 0.0;
        // The "warning: " at the start of these lines is also a marker that formatSummaryJson cuts
        // off, so each line added here needs it.
        lines.add ("warning: the input is clipped: " + juce::String (r.inputClipping.runs)
                   + (r.inputClipping.runs == 1 ? " run" : " runs") + " of " + juce::String (fullScaleMinimumRun)
                   + " or more samples at full scale, the first at " + juce::String (at, 3) + " s");
    }

    if (r.samplesOverFullScale > 0)
        lines.add ("warning: " + juce::String (r.samplesOverFullScale) + (r.samplesOverFullScale == 1 ? " sample" : " samples")
                   + " exceeded full scale and clipped in the file (lower the output or switch the limiter on)");

    return lines;
}

juce::StringArray deliveryLines (const RenderReport& r)
{
    juce::StringArray lines;
    const auto& out = r.outputLevels;

    if (r.targetLufs)
    {
        // The sign is turned round to read as output minus target, so negative means short: -15.2
        // against -14 gives -1.2 and, when that is beyond the tolerance, "1.2 LU short".
        const auto miss = -*targetShortfallLu (r);
        auto line = "target: " + juce::String (*r.targetLufs, 1) + (r.albumOutputLufs ? " LUFS for the album, " : " LUFS, ");

        if (std::abs (miss) <= loudnessTolerance)
            line << "met";
        else
            line << "NOT met: " << juce::String (std::abs (miss), 1) << (miss < 0.0 ? " LU short" : " LU over");

        lines.add (line << " (" << r.renders << (r.renders == 1 ? " render)" : " renders)"));
    }

    if (r.ceilingDbtp)
    {
        // Judged by the stricter of the converter's reconstruction and BS.1770's 4x figure.
        const auto over = ceilingPeakDb (out.truePeakDb, r.outputReconstructedPeakDb.value_or (out.truePeakDb)) - *r.ceilingDbtp;
        // Unlike the target, the ceiling has no tolerance: a judged peak equal to it is met, and
        // -0.95 against -1.0 reads "0.05 dB over". Two decimals are printed so that small
        // overshoots do not show as 0.0.
        auto line = "ceiling: " + juce::String (*r.ceilingDbtp, 1) + " dBTP, ";
        line << (over <= 0.0 ? juce::String ("met") : "NOT met: " + juce::String (over, 2) + " dB over");
        if (r.outputReconstructedPeakDb)
            line << " (reconstructed peak " << juce::String (*r.outputReconstructedPeakDb, 2) << " dBTP, BS.1770 4x true peak "
                 << juce::String (out.truePeakDb, 2) << " dBTP)";
        line << (r.ceilingMode == CeilingMode::limit ? "; true-peak limiter after the plug-in" : "");
        // The separator depends on whether the limiter phrase came before: limit mode continues it
        // with ", trim -0.30 dB", other modes start with "; trim -0.30 dB". "No trim needed" is
        // said only outside limit mode.
        line << (r.trimDb < 0.0 ? (r.ceilingMode == CeilingMode::limit ? ", trim " : "; trim ") + juce::String (r.trimDb, 2) + " dB"
                                : juce::String (r.ceilingMode == CeilingMode::limit ? "" : "; no trim needed"));
        lines.add (line);
    }
    else if (r.trimDb < 0.0)
    {
        lines.add ("trim " + juce::String (r.trimDb, 2) + " dB after the plug-in");
    }

    // 32 bits means float throughout this code, where there is no last integer bit to dither, so
    // the line is left out.
    if (r.bits != 32)
        lines.add (r.dithered ? "dither: TPDF at the last of " + juce::String (r.bits) + " bits"
                              : juce::String ("dither: off (rounded)"));

    return lines;
}

juce::String formatSummary (const RenderReport& r)
{
    const auto seconds = r.sampleRate > 0.0 ? (double) r.frames / r.sampleRate : 0.0;
    juce::String text;
    text << r.output.getFullPathName() << "\n"
         << "  from " << r.input.getFullPathName() << "\n"
         << "  " << juce::String (seconds, 2) << " s, " << juce::String (juce::roundToInt (r.sampleRate)) << " Hz, "
         << (r.channels == 1 ? "mono" : "stereo") << ", "
         << (r.inputBits > 0 ? sampleFormatName (r.inputBits, r.inputFloat) + " in, " : juce::String())
         << sampleFormatName (r.bits, r.bits == 32) << (r.inputBits > 0 ? " out" : "")
         << ", plug-in latency " << r.latencySamples << " samples (compensated)\n"
         << "          " << juce::String ("sample peak").paddedLeft (' ', 13)
         << juce::String ("true peak").paddedLeft (' ', 13) << juce::String ("loudness").paddedLeft (' ', 13)
         << juce::String ("range").paddedLeft (' ', 10) << "\n"
         << row ("input", r.inputLevels) << "\n"
         << row ("output", r.outputLevels) << "\n"
         << "  limiter: ";

    if (r.limiterOn)
    {
        text << "threshold " << juce::String (r.thresholdDb, 2) << " dB";

        // Without the reference render the figure would still be its initial 0.0 and read like a
        // measurement, so it is not printed.
        if (r.gainReductionMeasured)
            text << ", max gain reduction " << juce::String (r.maxGainReductionDb, 1) << " dB";
    }
    else
        text << "off";

    for (const auto& line : deliveryLines (r))
        text << "\n  " << line;

    for (const auto& line : warningLines (r))
        text << "\n  " << line;

    return text;
}

juce::String formatSummaryJson (const RenderReport& r)
{
    // Every key is set in every report, with null where a value does not apply, so a reader can
    // rely on the keys being there.
    auto* object = new juce::DynamicObject();
    object->setProperty ("input_file", r.input.getFullPathName());
    object->setProperty ("output_file", r.output.getFullPathName());
    object->setProperty ("sample_rate", r.sampleRate);
    object->setProperty ("channels", r.channels);
    object->setProperty ("frames", r.frames);
    object->setProperty ("bits", r.bits);
    object->setProperty ("latency_samples", r.latencySamples);
    object->setProperty ("input", figures (r.inputLevels));
    auto output = figures (r.outputLevels);
    // getDynamicObject returns the object that `output` already holds, so this adds one more
    // figure to it. The input has no such key.
    output.getDynamicObject()->setProperty ("reconstructed_peak_dbtp", r.outputReconstructedPeakDb ? number (*r.outputReconstructedPeakDb) : juce::var());
    object->setProperty ("output", output);
    object->setProperty ("limiter_enabled", r.limiterOn);
    // Null only when the limiter ran without being measured; with the limiter off the stored value
    // is written.
    object->setProperty ("max_gain_reduction_db", r.gainReductionMeasured || ! r.limiterOn ? number (r.maxGainReductionDb) : juce::var());
    object->setProperty ("samples_clipped", r.samplesOverFullScale);
    object->setProperty ("limiter_threshold_db", number (r.thresholdDb));
    object->setProperty ("target_lufs", r.targetLufs ? number (*r.targetLufs) : juce::var());
    object->setProperty ("ceiling_dbtp", r.ceilingDbtp ? number (*r.ceilingDbtp) : juce::var());
    object->setProperty ("ceiling_mode", r.ceilingDbtp ? juce::var (ceilingModeName (r.ceilingMode)) : juce::var());
    // The same comparison as in deliveryLines, including the fallback to the 4x figure when there
    // is no reconstruction. The two must stay in step, or text and JSON would disagree.
    object->setProperty ("ceiling_met", r.ceilingDbtp ? juce::var (ceilingPeakDb (r.outputLevels.truePeakDb,
                                                                                  r.outputReconstructedPeakDb.value_or (r.outputLevels.truePeakDb))
                                                                   <= *r.ceilingDbtp)
                                                      : juce::var());
    object->setProperty ("renders", r.renders);
    object->setProperty ("trim_db", number (r.trimDb));
    object->setProperty ("dither", r.dithered ? juce::var ("tpdf") : juce::var());
    object->setProperty ("input_format", sampleFormatName (r.inputBits, r.inputFloat));
    const auto shortfall = targetShortfallLu (r);
    // `shortfall ?` asks whether there is a target, not whether the difference is zero; an exact
    // hit of 0.0 still gives true here.
    object->setProperty ("target_met", shortfall ? juce::var (std::abs (*shortfall) <= loudnessTolerance) : juce::var());
    // Null when there is no target or it is met. The sign survives, so -0.8 means 0.8 LU too loud.
    // An infinite shortfall also becomes null through number, while target_met is false.
    object->setProperty ("target_shortfall_lu", shortfall && std::abs (*shortfall) > loudnessTolerance ? number (*shortfall) : juce::var());
    object->setProperty ("input_clipped_runs", r.inputClipping.runs);
    juce::Array<juce::var> warnings;
    for (const auto& line : warningLines (r))
        warnings.add (line.fromFirstOccurrenceOf ("warning: ", false, false));
    object->setProperty ("warnings", warnings);
    // The second argument puts the whole object on one line.
    return juce::JSON::toString (juce::var (object), true);
}
} // namespace velvet::render
