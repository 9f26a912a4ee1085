#pragma once

#include <cstddef>
#include <vector>

namespace velvet::render
{
/** How the true-peak limiter moves its gain. */
struct TruePeakLimiterTiming
{
    double attackSeconds = 0.0015;   ///< lookahead: the gain glides down over this time before a peak
    double releaseSeconds = 0.05;    ///< time constant of the return to unity after a peak
};

/** How far under the ceiling the limiter aims, in dB: the reconstruction of
    a signal whose gain moves is not quite the moving gain times the
    reconstruction, and the written file's rounding and dither add a little. */
inline constexpr double truePeakLimiterMarginDb = 0.05;

/** Limits a whole stretch of audio in place so that the waveform a converter
    reconstructs from it (ConverterReconstruction, by either kind of
    filter), and BS.1770's 4x true peak, stay at or below `ceilingDb` dBFS,
    less the margin.

    The detector is the strictest of these peaks within half a sample of
    each sample, the louder channel's; the gain each sample needs to bring its
    peak under the ceiling is held for the lookahead, follows releases by an
    exponential return, and is then averaged over the lookahead, so it
    glides down to each peak's gain in a straight line that ends on the peak
    and never moves abruptly. Both channels get the same gain. The audio is
    the whole signal, worked through a block at a time, and the lookahead
    adds no delay: the output stays aligned with the input sample for sample.

    `channels` are `count` samples each. When `gains` is not null it
    receives the gain applied to each sample (1 where none). Plain C++; not
    real-time (it allocates working memory of a few blocks); any thread. */
void limitTruePeaks (const std::vector<float*>& channels, std::size_t count, double sampleRate, double ceilingDb,
                     std::vector<float>* gains = nullptr, TruePeakLimiterTiming timing = {});
} // namespace velvet::render
