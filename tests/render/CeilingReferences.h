#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

// What the ceiling's tests and its benchmark hold the renderer to, written
// apart from the renderer: a long reconstruction filter, a plain true-peak
// limiter and the bright programmes that make the difference show.
namespace velvet::render::test
{
/** The programmes of the ceiling table. */
enum class BrightProgramme
{
    whiteNoise,     ///< Gaussian, each channel its own
    pinkShelf,      ///< pink noise through a +9 dB high shelf at 6 kHz
    nearNyquist,    ///< a sine at 0.45 x the rate, just under full scale
    square,         ///< a square wave of 997 Hz switching between two samples, just under full scale
    brightSynth,    ///< saw chords, open hi-hats and a kick at 128 bpm: a bright electronic programme
    dynamicSynth    ///< the same, its sections 12 dB apart, a soft breakdown between loud drops
};

const char* programmeName (BrightProgramme programme);

/** `seconds` of a stereo programme at `rate`, about -20 LUFS (the sine and the
    square just under full scale); `phase` (radians) shifts the sine. The
    same every time. */
juce::AudioBuffer<float> makeBrightProgramme (BrightProgramme programme, double rate, double seconds, double phase = 0.0);

/** The band edge of a long reference reconstruction. */
enum class ReferenceBand
{
    sharp,      ///< flat to 0.907 of Nyquist, falling to nothing at Nyquist
    halfBand,   ///< flat to 0.907 of Nyquist, falling to nothing at 1.093 of Nyquist (half at Nyquist)
    either      ///< the larger of the two at every point
};

/** The largest magnitude of the waveform reconstructed 16x by a long
    windowed-sinc interpolator whose spectrum is a raised cosine over the
    band's edge; 192 samples either side, the samples before and after the
    file counted as zeros. All channels; dBFS. */
double reconstructedPeak16xDb (const juce::AudioBuffer<float>& audio, ReferenceBand band = ReferenceBand::either);

/** Per sample, the largest magnitude of the 16x reconstruction within half
    a sample of it (all channels), for the reference limiter. */
std::vector<float> reconstructedPeaks16x (const juce::AudioBuffer<float>& audio, ReferenceBand band = ReferenceBand::either);

/** The true peak of a file by ffmpeg's `ebur128=peak=true` meter, the
    louder channel's, in dBTP (from the meter's linear figures, given to three
    decimals: a few thousandths of a dB near full scale); nothing when ffmpeg
    cannot be run. */
std::optional<double> ffmpegTruePeakDb (const juce::File& file);

/** A plain true-peak limiter, the yardstick for the renderer's: the 16x
    peak of each sample gives the gain it needs; that gain is held over a
    2 ms lookahead, released with a 100 ms time constant (or as given) and averaged over
    the lookahead. `peaks` are reconstructedPeaks16x() of `audio` at unity;
    `inputGain` (linear) comes before the limiter. Returns the gain the
    limiter applied to each sample and writes the limited audio to `out`. */
std::vector<float> referenceLimit (const juce::AudioBuffer<float>& audio, const std::vector<float>& peaks, double inputGain,
                                   double rate, double ceilingDb, juce::AudioBuffer<float>& out, double releaseSeconds = 0.1);

/** The share (0..1) of the samples whose gain is more than `db` below `unity`. */
double shareBelow (const std::vector<float>& gains, double db, double unity = 1.0);
} // namespace velvet::render::test
