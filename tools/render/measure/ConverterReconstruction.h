#pragma once

#include <cstddef>

namespace velvet::render
{
/* The waveform a digital-to-analogue converter makes of a channel of
   samples, and its peaks: the ceiling a delivery is judged by.

   Converters reconstruct with one of two kinds of filter, both flat
   (within 0.01 dB) to 0.907 of Nyquist, 20 kHz at 44.1 kHz, at every
   sample rate: a sharp one, stopped (below -60 dB) from Nyquist on, and a
   half-band one, half amplitude at Nyquist and stopped from 1.093 of
   Nyquist, which lets the band just under Nyquist through, and some of its
   image above. General-purpose resamplers (ffmpeg's, which its ebur128
   meter reads true peaks with) behave like the second. Either may play a
   file, so by default the peak is the larger of the two at every point.

   Each runs 8x, in three stages (the 2x stage that does the filtering,
   then two short half-band 2x stages), and each peak found at 8x is
   refined by a parabola through it and its neighbours, which finds a
   band-limited waveform's peak between the 8x points within a few
   thousandths of a dB. The samples before the first and after the last
   count as zeros, as a player plays the file, so the ringing of an abrupt
   start or end counts too.

   BS.1770's 4x true peak (LoudnessMeter) under-reads content near Nyquist
   by up to about half a dB; these do not. Plain C++; any thread; each
   call allocates its own working memory (a few tens of kilobytes). */

/** Which converter's filter reconstructs the waveform. */
enum class ConverterFilter
{
    sharp,      ///< flat to 0.907 of Nyquist, stopped from Nyquist on
    halfBand,   ///< flat to 0.907 of Nyquist, half amplitude at Nyquist, stopped from 1.093 of Nyquist
    either      ///< the larger of the two at every point
};

/** The largest magnitude of the reconstruction of `count` samples (linear,
    not dB), or `floor` when nothing exceeds it: stretches that cannot
    exceed `floor` (judged from their largest sample and the filter's
    worst-case gain) are left out, which makes quiet passages cheap. */
float reconstructedPeak (const float* samples, std::size_t count, float floor = 0.0f,
                         ConverterFilter filter = ConverterFilter::either);

/** For each sample position n in [begin, end), the largest magnitude of the
    reconstruction within half a sample of it (n - 1/2 up to n + 1/2),
    written to peaks[n - begin]. The positions may lie outside the samples
    (0..count-1), where only the waveform's ringing is. A position whose
    peak is at or below `floor` may read anywhere from its largest 8x point
    up to `floor`: a caller that only asks what exceeds the floor saves the
    refinement. About 210 multiply-adds a position with the sharp filter, 90
    with the half-band one. */
void reconstructedPeaks (const float* samples, std::size_t count, std::ptrdiff_t begin, std::ptrdiff_t end, float* peaks,
                         float floor = 0.0f, ConverterFilter filter = ConverterFilter::either);

/** For each sample position n in [begin, end), the largest magnitude of
    BS.1770's true-peak interpolation within about half a sample of it (the
    sample itself included), as libebur128 computes it: 4x below 96 kHz, 2x
    below 192 kHz, the samples alone above. Delivery specifications quote
    this figure; it reads part of the band above 0.907 of Nyquist, which a
    sharp converter filter removes, and so can exceed that reconstruction
    there. */
void bs1770Peaks (const float* samples, std::size_t count, double sampleRate, std::ptrdiff_t begin, std::ptrdiff_t end, float* peaks);

/** How many samples either side the reconstruction reaches (the longer
    filter's): a sample moves the waveform up to this far from it, and the
    waveform rings this far beyond the first and last sample. */
int reconstructionReach();
} // namespace velvet::render
