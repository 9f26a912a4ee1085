/*
 * Synthesises bright stereo test signals, measures their peaks between the samples and runs a
 * plain look-ahead limiter, giving the tests figures to hold a render against. The signals come
 * from seeded noise, filters and closed formulas, and all pass through the same fade. For the
 * peaks, tables of interpolator taps are convolved with each channel and reduced to one value per
 * sample, which either becomes a single dB figure or drives the limiter. The limiter needs those
 * peaks from the same audio before its input gain, and its returned gains can go on to the share
 * count. Only the tap tables outlive a call; they are built once, on first use.
 */
#include "CeilingReferences.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>

namespace velvet::render::test
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** A small generator of its own, so that the programmes are the same on
        every platform and standard library. */
    class Noise
    {
    public:
        explicit Noise (std::uint64_t seed) : state (seed) {}

        double uniform()   // (0, 1)
        {
            // Only this addition changes the state; the mixing below works on a copy. Unsigned
            // arithmetic wraps modulo 2^64, so overflow is well defined here.
            state += 0x9E3779B97F4A7C15ull;
            auto z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            z ^= z >> 31;
            // The shift leaves the top 53 bits and the divisor is 2^53. The added half keeps the
            // result above 0: the smallest is 0.5 / 2^53, about 5.6e-17, so the logarithm in
            // gaussian() stays finite.
            return ((double) (z >> 11) + 0.5) / 9007199254740992.0;
        }

        double gaussian()
        {
            // The Box-Muller transform, which spends two uniform values on each result and does
            // not use the sine partner. As a uniform value is at least 2^-54, the magnitude cannot
            // pass sqrt (2 x 54 x ln 2), about 8.65.
            return std::sqrt (-2.0 * std::log (uniform())) * std::cos (2.0 * pi * uniform());
        }

    private:
        std::uint64_t state;
    };

    /** A high shelf (the audio cookbook's, slope 1). */
    struct Shelf
    {
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        Shelf (double hz, double db, double rate)
        {
            // A is the square root of the shelf's linear gain: the filter passes 1 at 0 Hz and A
            // squared at Nyquist. For 9 dB, A is 1.679 and A squared 2.818. All coefficients are
            // divided by a0, so the difference equation needs no division per sample.
            const auto A = std::pow (10.0, db / 40.0), w = 2.0 * pi * hz / rate;
            const auto c = std::cos (w), alpha = std::sin (w) / 2.0 * std::sqrt (2.0), r = 2.0 * std::sqrt (A) * alpha;
            const auto a0 = (A + 1) - (A - 1) * c + r;
            b0 = A * ((A + 1) + (A - 1) * c + r) / a0;
            b1 = -2 * A * ((A - 1) + (A + 1) * c) / a0;
            b2 = A * ((A + 1) + (A - 1) * c - r) / a0;
            a1 = 2 * ((A - 1) - (A + 1) * c) / a0;
            a2 = ((A + 1) - (A - 1) * c - r) / a0;
        }

        double operator() (double x)
        {
            const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older value must be moved before the newer one overwrites it. This history makes
            // an instance belong to one channel; sharing it would mix the channels.
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return y;
        }
    };

    /** Pink noise by a sum of one-pole filters of white noise. */
    struct Pink
    {
        double b[7] {};

        double operator() (double white)
        {
            b[0] = 0.99886 * b[0] + white * 0.0555179;
            b[1] = 0.99332 * b[1] + white * 0.0750759;
            b[2] = 0.96900 * b[2] + white * 0.1538520;
            b[3] = 0.86650 * b[3] + white * 0.3104856;
            b[4] = 0.55000 * b[4] + white * 0.5329522;
            b[5] = -0.7616 * b[5] - white * 0.0168980;
            const auto out = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
            // Set after the sum, so this term reaches the output one sample late, unlike the other
            // six, which already hold the present white sample.
            b[6] = white * 0.115926;
            return out;
        }
    };

    // The phase counts cycles, not radians, and the result lies in [-1, 1): a phase of 2.25 gives
    // -0.5. The jump is not band-limited, which leaves strong content up to Nyquist.
    double saw (double phase) { return 2.0 * (phase - std::floor (phase)) - 1.0; }

    void synth (juce::AudioBuffer<float>& out, double rate, bool dynamic)
    {
        const double beat = 60.0 / 128.0;
        const double chords[4][3] = { { 440.0, 523.25, 659.26 }, { 349.23, 440.0, 523.25 },
                                      { 392.0, 493.88, 587.33 }, { 329.63, 415.3, 493.88 } };
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
        {
            // Generator and filter start afresh for each channel, so the hi-hat noise differs
            // between left and right but repeats from call to call. The pad differs only by its
            // detuning and the kick is the same in both.
            Noise noise (1234 + (std::uint64_t) ch);
            Shelf hatFilter (7000.0, 24.0, rate);
            auto* x = out.getWritePointer (ch);

            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const auto t = i / rate;
                const auto inBeat = std::fmod (t, beat);
                const auto beatIndex = (int) (t / beat);
                // A beat lasts 60 / 128 = 0.46875 s and a chord two beats, so the four chords come
                // round every 3.75 s.
                const auto& chord = chords[(beatIndex / 2) % 4];
                // The octave voice divides by the detuning where the root multiplies, so the two
                // drift apart. On the left, 440 Hz becomes 439.12 Hz and its octave 881.76 Hz; the
                // right channel goes the other way.
                const auto detune = ch == 0 ? 0.998 : 1.002;

                double pad = 0.0;
                for (int v = 0; v < 3; ++v)
                    pad += saw (t * chord[v] * detune) + 0.5 * saw (t * chord[v] * 2.0 / detune);

                // An open hi-hat on the off-beat: white noise, 24 dB brighter above 7 kHz.
                const auto hat = 0.06 * hatFilter (noise.gaussian());
                // The time since the last off-beat. At t = 0 it is already half a beat, 0.234 s,
                // so the first hi-hat starts at a level of about 0.05 and the full stroke comes
                // half a beat in.
                const auto hatTime = std::fmod (t + beat / 2.0, beat);
                const auto hatLevel = std::exp (-hatTime / 0.08);

                // The integral of a frequency falling from 120 Hz towards 50 Hz, 50 + 70 exp (-t /
                // 0.03). Multiplying that changing frequency by the time instead would bend the
                // sweep. The phase is 0 at each beat, so the kick starts from zero.
                const auto kickPhase = 2.0 * pi * (50.0 * inBeat + 70.0 * 0.03 * (1.0 - std::exp (-inBeat / 0.03)));
                const auto kick = std::sin (kickPhase) * std::exp (-inBeat / 0.15);

                // Every second stretch of 4 s is multiplied by 0.25, which is 12 dB down. The
                // first stretch is loud, so a programme of 4 s or less has no quiet section.
                const auto level = dynamic && ((int) (t / 4.0)) % 2 == 1 ? 0.25 : 1.0;
                x[i] = (float) (level * (0.05 * pad + 0.1 * hat * hatLevel + 0.15 * kick));
            }
        }
    }

    constexpr int reference16Radius = 192, reference16Factor = 16;

    /** The raised-cosine interpolator's taps, one table per 16th of a sample:
        taps[j][d + radius] weighs the sample d before the point j/16 past a
        sample. Each table sums to 1. */
    std::vector<std::vector<float>> raisedCosineTaps (double stop)
    {
        // A raised cosine from 0.907 of Nyquist to `stop` (cycles per sample).
        const double edge = 0.907 * 0.5;
        // The sharp band, with its stop at 0.5, has its centre at 0.47675 and a half width of
        // 0.02325. With the stop at 0.5465 the centre is exactly 0.5, which puts the half-way
        // point of the slope at Nyquist.
        const double centre = 0.5 * (edge + stop), halfWidth = 0.5 * (stop - edge);
        // The power series of the modified Bessel function of order 0. For arguments up to 6 the
        // terms have long vanished by k = 59, where each is under 0.3 % of the one before.
        const auto kaiserI0 = [] (double x)
        {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 60; ++k)
            {
                term *= (x / (2.0 * k)) * (x / (2.0 * k));
                sum += term;
            }
            return sum;
        };
        const double beta = 6.0;

        std::vector<std::vector<float>> t ((size_t) reference16Factor, std::vector<float> ((size_t) (2 * reference16Radius + 1)));
        for (int j = 0; j < reference16Factor; ++j)
        {
            std::vector<double> h ((size_t) (2 * reference16Radius + 1));
            double sum = 0.0;
            for (int d = -reference16Radius; d <= reference16Radius; ++d)
            {
                auto tau = d + (double) j / reference16Factor;
                // Here the cosine and its divisor in the shape both reach 0, at a distance of
                // about 10.75 samples for the sharp band. The resulting NaN would enter the sum
                // and spoil the whole table, not just one tap.
                if (std::abs (std::abs (4.0 * halfWidth * tau) - 1.0) < 1.0e-9)
                    tau += 1.0e-7;   // the removable singularity of the raised cosine
                const auto a = 2.0 * centre * tau;
                const auto sinc = std::abs (a) < 1.0e-12 ? 1.0 : std::sin (pi * a) / (pi * a);
                const auto shape = std::cos (2.0 * pi * halfWidth * tau) / (1.0 - std::pow (4.0 * halfWidth * tau, 2.0));
                // The extra 1 keeps every tap inside the window: the farthest lies 192 + 15/16 =
                // 192.9375 samples away, a ratio of 0.9997, so the square root never gets a
                // negative argument.
                const auto r = tau / (reference16Radius + 1.0);
                const auto window = std::abs (r) < 1.0 ? kaiserI0 (beta * std::sqrt (1.0 - r * r)) / kaiserI0 (beta) : 0.0;
                h[(size_t) (d + reference16Radius)] = sinc * shape * window;
                sum += h[(size_t) (d + reference16Radius)];
            }
            // Cutting the filter short makes the raw sums differ slightly between fractions.
            // Without the division a constant signal would come out with ripple between its
            // samples.
            for (size_t k = 0; k < h.size(); ++k)
                t[(size_t) j][k] = (float) (h[k] / sum);
        }
        return t;
    }

    const std::vector<std::vector<float>>& raisedCosineTaps (ReferenceBand band)
    {
        // Both tables are built at the first call, whichever band is asked for, and the returned
        // reference stays valid until the program ends. ReferenceBand::either would get the sharp
        // table here, so callers have to split it into two passes.
        static const auto sharp = raisedCosineTaps (0.5), halfBand = raisedCosineTaps (1.093 * 0.5);
        return band == ReferenceBand::halfBand ? halfBand : sharp;
    }

    /** Per position n from -radius to count + radius, the largest magnitude of
        the 16x points from n - 1/2 to n + 1/2 (exclusive), one channel. */
    std::vector<float> positionPeaks (const float* samples, int count, ReferenceBand band)
    {
        const auto& taps = raisedCosineTaps (band);
        // The padding of 386 zeros a side covers the farthest reads. With d = 192 and m = 0 the
        // index is 1, and with d = -192 and the last m it is count + 770, in an array of count +
        // 772.
        const int radius = reference16Radius, pad = 2 * radius + 2;
        std::vector<float> x ((size_t) (count + 2 * pad), 0.0f);
        std::copy (samples, samples + count, x.begin() + pad);

        // points[j][m]: the point j/16 past position m - radius - 1.
        const int positions = count + 2 * radius + 2;
        std::vector<float> result ((size_t) (count + 2 * radius), 0.0f);
        std::vector<std::vector<float>> points ((size_t) reference16Factor, std::vector<float> ((size_t) positions, 0.0f));

        for (int j = 0; j < reference16Factor; ++j)
        {
            auto* out = points[(size_t) j].data();
            for (int d = -radius; d <= radius; ++d)
            {
                // The taps form the outer loop, so each inner pass adds one scaled, contiguous run
                // of the input to the output.
                const float c = taps[(size_t) j][(size_t) (d + radius)];
                // Position m - radius - 1 needs the sample d before it.
                const float* in = x.data() + pad - radius - 1 - d;
                for (int m = 0; m < positions; ++m)
                    out[m] += c * in[m];
            }
        }

        for (int n = 0; n < count + 2 * radius; ++n)
        {
            // Position p = n - radius sits at m = n + 1 in points.
            float peak = 0.0f;
            // The sixteen points run from p - 8/16 to p + 7/16. Point j = 12, for example, is read
            // one position earlier, at p - 1 + 12/16 = p - 0.25. Neighbouring positions thus share
            // no point and leave none out.
            for (int j = 0; j < reference16Factor; ++j)
            {
                // The points at p + j/16 (j < 8) and p - 1 + j/16 (j >= 8).
                const auto v = j < reference16Factor / 2 ? points[(size_t) j][(size_t) (n + 1)] : points[(size_t) j][(size_t) n];
                peak = std::max (peak, std::abs (v));
            }
            result[(size_t) n] = peak;
        }

        return result;
    }
}

const char* programmeName (BrightProgramme p)
{
    switch (p)
    {
        case BrightProgramme::whiteNoise:   return "white noise";
        case BrightProgramme::pinkShelf:    return "pink noise, +9 dB shelf";
        case BrightProgramme::nearNyquist:  return "sine at 0.45 x rate";
        case BrightProgramme::square:       return "square wave";
        case BrightProgramme::brightSynth:  return "bright synth";
        case BrightProgramme::dynamicSynth: return "dynamic synth";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

juce::AudioBuffer<float> makeBrightProgramme (BrightProgramme programme, double rate, double seconds, double phase)
{
    const int frames = (int) std::lround (seconds * rate);
    juce::AudioBuffer<float> out (2, frames);

    switch (programme)
    {
        case BrightProgramme::whiteNoise:
        case BrightProgramme::pinkShelf:
            for (int ch = 0; ch < 2; ++ch)
            {
                // White and pink start from the same seeds, so both are shaped from the same
                // noise, with a different sequence in each channel.
                Noise noise (99 + (std::uint64_t) ch);
                Pink pink;
                Shelf shelf (6000.0, 9.0, rate);
                auto* x = out.getWritePointer (ch);
                for (int i = 0; i < frames; ++i)
                {
                    const auto white = noise.gaussian();
                    // Even the generator's largest value, about 8.65, gives 0.43 here, so the
                    // white noise cannot reach full scale.
                    x[i] = programme == BrightProgramme::whiteNoise ? (float) (0.05 * white)
                                                                   : (float) (0.012 * shelf (pink (white)));
                }
            }
            break;

        case BrightProgramme::nearNyquist:
            // The frequency is in cycles per sample, so the samples do not depend on the rate. As
            // 0.45 is 9/20, they repeat every 20 samples, and the phase alone decides how near
            // they come to the wave's crests.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < frames; ++i)
                    out.setSample (ch, i, (float) (0.99 * std::sin (2.0 * pi * 0.45 * i + phase)));
            break;

        case BrightProgramme::square:
            // Only the sign of the sine is used, which moves each edge to a whole sample. A
            // band-limited reconstruction overshoots at such edges, so its peak lies above the 0.9
            // of the samples.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < frames; ++i)
                    out.setSample (ch, i, std::sin (2.0 * pi * 997.0 * i / rate) >= 0.0 ? 0.9f : -0.9f);
            break;

        case BrightProgramme::brightSynth:
        case BrightProgramme::dynamicSynth:
            synth (out, rate, programme == BrightProgramme::dynamicSynth);
            break;
    }

    // Faded in and out over 5 ms, as a programme starts and ends: an abrupt
    // edge would ring at every filter's own transition.
    const int fade = std::min (frames / 2, (int) (0.005 * rate));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < fade; ++i)
        {
            // At 44.1 kHz the fade takes 220 samples, and the first and last sample become exactly
            // 0. In very short audio it is held to half the length, so the two fades do not
            // overlap; a length of 0 skips the loop and with it this division.
            const auto g = (float) i / (float) fade;
            out.setSample (ch, i, out.getSample (ch, i) * g);
            out.setSample (ch, frames - 1 - i, out.getSample (ch, frames - 1 - i) * g);
        }

    return out;
}

std::vector<float> reconstructedPeaks16x (const juce::AudioBuffer<float>& audio, ReferenceBand band)
{
    const int count = audio.getNumSamples();
    std::vector<float> peaks ((size_t) count, 0.0f);
    // Besides saving work, this keeps front() and back() below from being called on an empty
    // vector.
    if (count == 0)
        return peaks;

    for (auto one : { ReferenceBand::sharp, ReferenceBand::halfBand })
    {
        // With ReferenceBand::either both passes run and the array keeps the larger value at each
        // sample; otherwise one pass is skipped.
        if (band != ReferenceBand::either && band != one)
            continue;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            // The result holds count + 384 positions and starts 192 before the first sample, hence
            // the offset when sample n is read.
            const auto p = positionPeaks (audio.getReadPointer (ch), count, one);
            for (int n = 0; n < count; ++n)
                peaks[(size_t) n] = std::max (peaks[(size_t) n], p[(size_t) (n + reference16Radius)]);

            // The ringing beyond the ends, on the samples at the ends.
            peaks.front() = std::max (peaks.front(), *std::max_element (p.begin(), p.begin() + reference16Radius));
            // The last 192 entries are the positions from count onwards. Folding them onto the
            // last sample lets the limiter, which has gains only for real samples, still see a
            // peak that rings past the end.
            peaks.back() = std::max (peaks.back(), *std::max_element (p.end() - reference16Radius, p.end()));
        }
    }

    return peaks;
}

double reconstructedPeak16xDb (const juce::AudioBuffer<float>& audio, ReferenceBand band)
{
    const auto peaks = reconstructedPeaks16x (audio, band);
    const auto peak = peaks.empty() ? 0.0f : *std::max_element (peaks.begin(), peaks.end());
    // Empty or silent audio gives minus infinity, which is below any ceiling it is compared with.
    return peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -std::numeric_limits<double>::infinity();
}

std::vector<float> referenceLimit (const juce::AudioBuffer<float>& audio, const std::vector<float>& peaks, double inputGain,
                                   double rate, double ceilingDb, juce::AudioBuffer<float>& out, double releaseSeconds)
{
    const int count = audio.getNumSamples();
    // The limiter aims 0.02 dB under the ceiling asked for: -1 dB becomes -1.02 dB, or 0.8892
    // linear.
    const auto ceiling = std::pow (10.0, (ceilingDb - 0.02) / 20.0);
    // That is 88 samples at 44.1 kHz and 96 at 48 kHz. At least 1 is needed, as the history is
    // indexed modulo this length and the sum divided by it.
    const int lookahead = std::max (1, (int) std::lround (0.002 * rate));
    const auto release = std::exp (-1.0 / (releaseSeconds * rate));

    const auto need = [&] (int n)
    {
        // Positions outside the audio need no reduction, and the division happens only above the
        // ceiling, so a silent sample never divides by zero. A peak of 1.0 with an input gain of 2
        // and the -1 dB ceiling needs 0.4446.
        return n >= 0 && n < count && peaks[(size_t) n] * inputGain > ceiling ? ceiling / (peaks[(size_t) n] * inputGain) : 1.0;
    };

    // The smallest need of the next `lookahead` samples (a rising queue),
    // released exponentially, then averaged over the last `lookahead`; the
    // run starts a lookahead before the first sample, so that the average
    // of the first samples already holds their needs.
    std::deque<std::pair<int, double>> ahead;
    std::vector<float> gains ((size_t) count);
    std::vector<double> history ((size_t) lookahead, 1.0);
    double state = 1.0, sum = lookahead;

    for (int n = 1 - lookahead; n < count; ++n)
    {
        const int incoming = n + lookahead - 1;
        // An earlier entry that is no smaller also expires sooner, so it can never be the minimum
        // again. Dropping it keeps the needs rising from front to back, with the smallest at the
        // front.
        while (! ahead.empty() && ahead.back().second >= need (incoming))
            ahead.pop_back();
        ahead.emplace_back (incoming, need (incoming));
        // The entry just added has an index of at least n, so this loop stops before the queue is
        // empty.
        while (ahead.front().first < n)
            ahead.pop_front();

        const auto target = ahead.front().second;
        // A lower target is taken at once; otherwise the state approaches the target from below
        // without passing it. It therefore never exceeds the need of any sample in its window.
        state = target < state ? target : target + (state - target) * release;
        auto& slot = history[(size_t) ((n + lookahead) % lookahead)];
        // The average for sample n covers the states of n - lookahead + 1 to n. Each of those had
        // sample n in its window and so lies at or below its need, hence the average does too.
        // This is what keeps the smoothed gain from coming too late for a peak.
        sum += state - slot;
        slot = state;
        if (n >= 0)
            gains[(size_t) n] = (float) std::min (1.0, sum / lookahead);
    }

    // The buffer's old contents are not kept or cleared and its memory is reused where it fits, so
    // repeated calls are cheap. The loops overwrite every sample, with one gain for all channels
    // so that the balance between them holds.
    out.setSize (audio.getNumChannels(), count, false, false, true);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int n = 0; n < count; ++n)
            out.setSample (ch, n, (float) (audio.getSample (ch, n) * inputGain * gains[(size_t) n]));

    return gains;
}

double shareBelow (const std::vector<float>& gains, double db, double unity)
{
    if (gains.empty())
        return 0.0;
    // For 1 dB at a unity of 1 the limit is 0.891. The comparison is strict, so a gain exactly on
    // the limit is not counted.
    const auto limit = unity * std::pow (10.0, -db / 20.0);
    return (double) std::count_if (gains.begin(), gains.end(), [&] (float g) { return g < limit; }) / (double) gains.size();
}
std::optional<double> ffmpegTruePeakDb (const juce::File& file)
{
    // The meter's running figures, per channel and frame, as metadata: the
    // summary it prints rounds to a tenth of a dB.
    juce::ChildProcess ffmpeg;
    // Only standard output is captured, where the filter's file=- option sends the metadata, so
    // ffmpeg's log on standard error does not mix with the figures.
    if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-hide_banner", "-nostats", "-i", file.getFullPathName(), "-af",
                                            "ebur128=peak=true:metadata=1,ametadata=mode=print:file=-", "-f", "null", "-" },
                        juce::ChildProcess::wantStdOut))
        return std::nullopt;

    // The output is read to its end before the wait: with the pipe full and nobody reading, ffmpeg
    // would block and run into the timeout.
    const auto out = ffmpeg.readAllProcessOutput();
    if (! ffmpeg.waitForProcessToFinish (60000) || ffmpeg.getExitCode() != 0)
        return std::nullopt;

    // A linear peak is never negative, so -1 marks that no figure was found. That differs from a
    // silent file, whose peak of 0 gives minus infinity below.
    double peak = -1.0;
    for (const auto& line : juce::StringArray::fromLines (out))
        if (line.startsWith ("lavfi.r128.true_peaks_ch"))
            peak = std::max (peak, line.fromFirstOccurrenceOf ("=", false, false).getDoubleValue());

    if (peak < 0.0)
        return std::nullopt;
    return peak > 0.0 ? 20.0 * std::log10 (peak) : -std::numeric_limits<double>::infinity();
}
} // namespace velvet::render::test
