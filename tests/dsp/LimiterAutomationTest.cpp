// A host automating the threshold (or a user dragging its fader) writes the
// slot every chunk. The detector must carry on across those writes, or the
// gain reduction vanishes and the hard ceiling does the limiting.
#include "dsp/LimiterEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using velvet::LimiterEngine;

namespace
{
constexpr double rate = 48000.0;

/** A stereo 0.9 square wave at 100 Hz, interleaved. */
std::vector<float> squareWave (std::size_t frames)
{
    std::vector<float> x (frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
        x[2 * i] = x[2 * i + 1] = (i / 240) % 2 == 0 ? 0.9f : -0.9f;
    return x;
}

/** Music-like stereo programme: a kick every half second, a bass line,
    chords and hi-hat noise with a slow swell, interleaved. */
std::vector<float> musicLike (std::size_t frames)
{
    std::vector<float> x (frames * 2);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = (double) i / rate;
        const double beat = std::fmod (t, 0.5);
        const double kick = std::exp (-beat * 18.0) * std::sin (2.0 * M_PI * (50.0 + 80.0 * std::exp (-beat * 30.0)) * beat);
        const double bass = 0.35 * std::sin (2.0 * M_PI * 55.0 * t) * (0.6 + 0.4 * std::sin (2.0 * M_PI * 0.5 * t));
        const double chord = 0.15 * (std::sin (2.0 * M_PI * 220.0 * t) + std::sin (2.0 * M_PI * 277.2 * t) + std::sin (2.0 * M_PI * 329.6 * t));
        noise = noise * 1664525u + 1013904223u;
        const double hat = 0.08 * ((double) (noise >> 8) / 8388608.0 - 1.0) * std::exp (-std::fmod (t, 0.125) * 40.0);
        const double swell = 0.7 + 0.3 * std::sin (2.0 * M_PI * 0.25 * t);
        const double mid = swell * (0.8 * kick + bass + chord + hat);
        x[2 * i] = (float) (mid * 1.1);
        x[2 * i + 1] = (float) (mid * 0.95 + 0.05 * std::sin (2.0 * M_PI * 440.0 * t));
    }
    return x;
}

/** Limits `input` in chunks; before each chunk `thresholdAt` (chunk start
    frame) gives the threshold to write, or nothing when it returns 1. */
std::vector<float> limitInChunks (std::vector<float> x, std::size_t chunk, const std::function<int (std::size_t)>& thresholdAt)
{
    LimiterEngine engine;
    engine.prepare (rate, 2, chunk);
    engine.setParameter (LimiterEngine::reconstruction, 0);
    engine.setParameter (LimiterEngine::ditherOff, 1);
    engine.setParameter (LimiterEngine::threshold, thresholdAt (0));

    const std::size_t frames = x.size() / 2;
    for (std::size_t start = 0; start < frames; start += chunk)
    {
        const int t = thresholdAt (start);
        if (t != 1)
            engine.setParameter (LimiterEngine::threshold, t);
        engine.process (x.data() + 2 * start, std::min (chunk, frames - start));
    }
    return x;
}

/** Share of samples from `fromFrame` on that sit on the 0 dB ceiling. */
double shareOnCeiling (const std::vector<float>& y, std::size_t fromFrame)
{
    std::size_t on = 0;
    for (std::size_t i = 2 * fromFrame; i < y.size(); ++i)
        on += std::abs (y[i]) >= 1.0f ? 1 : 0;
    return (double) on / (double) (y.size() - 2 * fromFrame);
}
} // namespace

TEST (LimiterAutomation, RewritingAnUnchangedThresholdEveryChunkChangesNothing)
{
    const std::size_t frames = (std::size_t) (3 * rate);
    const std::size_t settled = (std::size_t) rate;
    const auto input = squareWave (frames);

    const auto held = limitInChunks (input, 512, [] (std::size_t s) { return s == 0 ? -600 : 1; });
    const auto rewritten = limitInChunks (input, 512, [] (std::size_t) { return -600; });

    EXPECT_EQ (shareOnCeiling (held, settled), 0.0);
    EXPECT_EQ (shareOnCeiling (rewritten, settled), 0.0);
    EXPECT_TRUE (std::equal (held.begin(), held.end(), rewritten.begin()));
}

TEST (LimiterAutomation, RidingTheThresholdNeverClipsMoreThanHoldingAnyValueOfTheRide)
{
    // Hot enough that the limiter works hard; how much a held threshold
    // clips is not monotonic in its depth (the make-up grows with it), so the
    // bound is the worst value held over the whole programme.
    const std::size_t frames = (std::size_t) (4 * rate);
    auto input = musicLike (frames);
    for (auto& v : input)
        v *= 2.0f;

    double worstHeld = 0.0;
    for (int held = -600; held >= -1200; held -= 100)
        worstHeld = std::max (worstHeld, shareOnCeiling (limitInChunks (input, 512, [held] (std::size_t s) { return s == 0 ? held : 1; }), 0));

    for (std::size_t chunk : { 64u, 256u, 512u })
    {
        // -6 dB down to -12 dB over the four seconds, written every chunk.
        const auto ridden = limitInChunks (input, chunk, [frames] (std::size_t s)
                                           { return (int) std::lround (-600.0 - 600.0 * (double) s / (double) frames); });

        EXPECT_LE (shareOnCeiling (ridden, 0), worstHeld) << "chunk " << chunk;
        for (float v : ridden)
            ASSERT_LE (std::abs (v), 1.0f) << "chunk " << chunk;
    }
}
