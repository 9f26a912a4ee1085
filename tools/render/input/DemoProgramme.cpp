/*
 * Synthesises a 20-second stereo piece, ten bars of drums, bass and pad, and lists parameter
 * settings in ID=VALUE form. One loop builds each frame: envelopes are computed from the time
 * since the last beat, eighth, bar or crash, while oscillator phases, filter states and the noise
 * generator carry over between frames. The finished mix is faded and then scaled to a fixed peak.
 * The noise seed is constant, so the same rate gives the same signal.
 */
#include "input/DemoProgramme.h"

#include <cmath>

namespace velvet::render
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double lengthSeconds = 20.0;
    constexpr double beatSeconds = 0.5;        // 120 bpm
    constexpr double barSeconds = 4 * beatSeconds;
    constexpr double peakLevel = 0.944060876;  // -0.5 dBFS

    // Equal temperament around note 69 at 440 Hz; 12 notes down halves the frequency, so note 33
    // gives 55 Hz.
    double noteToHz (int midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }

    /** Band-limited sawtooth step correction. */
    double polyBlep (double t, double dt)
    {
        // t is the phase in 0..1 and dt its step per sample. The result is non-zero only within
        // one step of the wrap: -1 right after it, -0.25 half a step later, and close to +1 just
        // before it.
        if (t < dt)       { t /= dt; return t + t - t * t - 1.0; }
        if (t > 1.0 - dt) { t = (t - 1.0) / dt; return t * t + t + t + 1.0; }
        return 0.0;
    }

    struct Saw
    {
        double phase = 0.0;

        double next (double hz, double rate)
        {
            const auto dt = hz / rate;
            // At phase 0 the plain ramp is -1 and the correction -1, so the output is 0, the
            // middle of the jump.
            const auto value = 2.0 * phase - 1.0 - polyBlep (phase, dt);
            phase += dt;
            phase -= std::floor (phase);
            return value;
        }
    };

    // Low-pass that moves its output towards the input by the fraction coeff on each sample; a
    // coeff of 1 would pass the input unchanged.
    struct OnePole
    {
        double state = 0.0;
        double process (double x, double coeff) { return state += (x - state) * coeff; }
    };

    // Turns a cutoff into that fraction: 1400 Hz at a rate of 48000 gives about 0.167.
    double onePoleCoeff (double hz, double rate) { return 1.0 - std::exp (-2.0 * pi * hz / rate); }

    // Am, F, C, G: the bass root and three pad notes of each bar.
    constexpr int bassRoots[4] = { 33, 29, 36, 31 };
    // Rows share their index with bassRoots, so the two tables must change together.
    constexpr int padNotes[4][3] = { { 57, 60, 64 }, { 57, 60, 65 }, { 55, 60, 64 }, { 55, 59, 62 } };
    constexpr double accentTimes[4] = { 6.0, 10.0, 14.0, 18.0 };
}

juce::AudioBuffer<float> synthesiseDemoProgramme (double rate)
{
    const auto frames = (int) std::lround (lengthSeconds * rate);
    juce::AudioBuffer<float> out (2, frames);
    juce::Random noise (0x5eed);

    Saw bassOsc, padOsc[3][2];
    OnePole bassLow1, bassLow2, padLow[2][2], hatHigh[2];
    double kickPhase = 0.0, hatPrevious[2] = { 0.0, 0.0 };
    // Seven cents down on the left and seven up on the right, which spreads the pad across the
    // stereo field.
    const double padDetune[2] = { std::pow (2.0, -7.0 / 1200.0), std::pow (2.0, 7.0 / 1200.0) };

    for (int n = 0; n < frames; ++n)
    {
        const double t = n / rate;
        // At t = 7.3 this gives beat 14 with sinceBeat 0.3, bar 3 with chord 3, and eighthIndex 29
        // with sinceEighth 0.05.
        const int beat = (int) (t / beatSeconds);
        const double sinceBeat = t - beat * beatSeconds;
        const int bar = (int) (t / barSeconds);
        const int chord = bar % 4;
        const double eighth = beatSeconds / 2.0;
        const int eighthIndex = (int) (t / eighth);
        const double sinceEighth = t - eighthIndex * eighth;

        // Accent: the nearest crash at or before now.
        double sinceAccent = 1.0e9;
        // Relies on accentTimes ascending, as the last match wins. Before the first accent the
        // huge start value keeps both accent and crash off.
        for (auto a : accentTimes)
            if (t >= a)
                sinceAccent = t - a;

        const bool accented = sinceAccent < beatSeconds;

        // Kick on every beat: a falling sine with a click, louder on accents.
        const double kickHz = 48.0 + 110.0 * std::exp (-sinceBeat / 0.03);
        // The phase is summed step by step because the pitch falls from 158 towards 48 Hz;
        // multiplying the current pitch by the time would give the wrong sweep.
        kickPhase += 2.0 * pi * kickHz / rate;
        const double kickEnvelope = std::exp (-sinceBeat / 0.22);
        // Each frame takes five noise draws, one here and two per channel below, even while the
        // envelopes are silent. Adding, skipping or reordering a draw changes the noise that
        // follows.
        const double click = std::exp (-sinceBeat / 0.0015) * (noise.nextDouble() * 2.0 - 1.0);
        const double kick = (accented ? 1.5 : 0.85) * (std::sin (kickPhase) * kickEnvelope + 0.25 * click);

        // The kick ducks the bass and the pad a little, as a compressor would.
        const double duck = 1.0 - 0.55 * std::exp (-sinceBeat / 0.09);

        // Bass: filtered saw in eighths, an octave up on every fourth.
        const int bassNote = bassRoots[chord] + (eighthIndex % 4 == 3 ? 12 : 0);
        // The 4 ms rise avoids a click at the start of each note; the level then decays towards
        // 0.55 rather than to silence.
        const double bassEnvelope = std::min (1.0, sinceEighth / 0.004) * (0.55 + 0.45 * std::exp (-sinceEighth / 0.07));
        const double bassCoeff = onePoleCoeff (220.0 + 900.0 * std::exp (-sinceEighth / 0.05), rate);
        const double bassRaw = bassOsc.next (noteToHz (bassNote), rate);
        // Two equal low-passes in series give a steeper slope, with a cutoff falling from 1120
        // towards 220 Hz within each note.
        const double bass = 0.42 * duck * bassEnvelope * bassLow2.process (bassLow1.process (bassRaw, bassCoeff), bassCoeff);

        // Snare on beats two and four.
        const bool snareBeat = beat % 2 == 1;
        const double snareEnvelope = snareBeat ? std::exp (-sinceBeat / 0.11) : 0.0;
        const double snareTone = snareBeat ? 0.22 * std::sin (2.0 * pi * 190.0 * sinceBeat) * std::exp (-sinceBeat / 0.06) : 0.0;

        const double sinceBar = t - bar * barSeconds;
        const double padSwell = std::min (1.0, sinceBar / 0.08) * (0.8 + 0.2 * std::sin (2.0 * pi * 0.25 * t));

        for (int ch = 0; ch < 2; ++ch)
        {
            // Pad: three detuned saws per side through a gentle low-pass.
            double pad = 0.0;
            for (int v = 0; v < 3; ++v)
                pad += padOsc[v][ch].next (noteToHz (padNotes[chord][v]) * padDetune[ch], rate);

            const double padCoeff = onePoleCoeff (1400.0, rate);
            pad = padLow[ch][1].process (padLow[ch][0].process (pad, padCoeff), padCoeff);

            // Hats on the off-beat eighths: differentiated noise, a touch wide.
            const double white = noise.nextDouble() * 2.0 - 1.0;
            // The difference of neighbouring samples favours high frequencies. It is taken on
            // every frame because the crash uses it too.
            const double bright = white - hatPrevious[ch];
            hatPrevious[ch] = white;
            const double hatEnvelope = eighthIndex % 2 == 1 ? std::exp (-sinceEighth / 0.025) : 0.0;
            const double hat = 0.10 * hatEnvelope * hatHigh[ch].process (bright, 0.7) * (ch == 0 ? 0.8 : 1.0);

            // The noise is drawn separately for each channel and sounds wide, while snareTone is
            // shared and stays in the centre.
            const double snare = 0.30 * snareEnvelope * (noise.nextDouble() * 2.0 - 1.0) + snareTone;
            const double crash = sinceAccent < 2.0 ? 0.35 * std::exp (-sinceAccent / 0.5) * bright : 0.0;

            const double sample = kick + bass + 0.07 * duck * padSwell * pad + hat + snare + crash;
            out.setSample (ch, n, (float) sample);
        }
    }

    // Fade in over 50 ms and out over the last 1.5 s, then set the peak.
    const auto fadeIn = (int) (0.05 * rate);
    const auto fadeOut = (int) (1.5 * rate);
    out.applyGainRamp (0, fadeIn, 0.0f, 1.0f);
    out.applyGainRamp (frames - fadeOut, fadeOut, 1.0f, 0.0f);

    // Measured after the fades and over both channels, so the faded mix reaches peakLevel and one
    // gain keeps the stereo balance. A silent buffer skips the division.
    const auto peak = out.getMagnitude (0, frames);
    if (peak > 0.0f)
        out.applyGain ((float) (peakLevel / peak));

    return out;
}

juce::StringArray demoSettings()
{
    return { "weight=0.35", "heat=0.3", "air=0.25", "punch=0.3", "limiter_enabled=on", "limiter_threshold=-1" };
}
} // namespace velvet::render
