// The excerpt that stands in for a long programme while the loudness search
// looks for its first guesses: its predictions against the whole programme
// through stand-ins for the plug-in, whose effect on the whole is measured
// here directly.
#include "RenderTestSupport.h"
#include "tools/render/measure/LoudnessMeter.h"
#include "tools/render/search/LoudnessSketch.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>

using namespace velvet::render;
using namespace velvet::render::test;

namespace
{
constexpr double rate = 44100.0;

/** Three minutes of soft verses and loud choruses, 8 s of a quiet intro
    and a crash-like peak once a minute. */
juce::AudioBuffer<float> songLikeProgramme()
{
    const int frames = (int) (180 * rate);
    juce::AudioBuffer<float> audio (2, frames);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
        {
            const auto t = i / rate;
            const auto level = t < 8.0 ? 0.03f : (std::fmod (t, 40.0) < 15.0 ? 0.08f : 0.25f);
            const auto crash = std::fmod (t, 60.0) > 30.0 && std::fmod (t, 60.0) < 30.05 ? 0.5f : 0.0f;
            audio.setSample (ch, i, testProgramme (ch, i, rate, level + crash));
        }

    return audio;
}

/** Applies a memoryless curve to every sample. */
juce::AudioBuffer<float> through (const juce::AudioBuffer<float>& audio, const std::function<float (float)>& curve)
{
    juce::AudioBuffer<float> out (audio);
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            out.setSample (ch, i, curve (out.getSample (ch, i)));
    return out;
}
}

TEST (LoudnessSketch, StandsInForProgrammesOfFourTimesItsLengthOrMore)
{
    // The excerpt is 37.6 s at any rate.
    struct Case { double seconds, rate; bool worthwhile; };
    for (auto c : { Case { 150.0, 44100.0, false }, Case { 151.0, 44100.0, true }, Case { 60.0, 48000.0, false },
                    Case { 600.0, 96000.0, true }, Case { 1000.0, 0.0, false } })
        EXPECT_EQ (LoudnessSketch::worthwhile ((juce::int64) (c.seconds * c.rate), c.rate), c.worthwhile) << c.seconds << " s at " << c.rate;
}

TEST (LoudnessSketch, PredictsTheWholeMastersLoudnessAndTruePeak)
{
    const auto input = songLikeProgramme();
    std::vector<double> blocks;
    measureAudio (input, rate, nullptr, { false, false }, &blocks);
    const LoudnessSketch sketch (input, rate, blocks);
    EXPECT_LT (sketch.excerpt().getNumSamples(), input.getNumSamples() / 4);

    // A gain moves every block alike, so the prediction is exact; a hard
    // clip 12 dB up takes more from loud blocks than from quiet ones.
    struct Case { const char* name; std::function<float (float)> curve; double loudnessTolerance; };
    const Case cases[] = {
        { "6 dB of gain", [] (float x) { return 2.0f * x; }, 0.01 },
        { "a soft clipper 12 dB up", [] (float x) { return std::tanh (4.0f * x); }, 0.15 },
        { "a hard clipper 12 dB up", [] (float x) { return juce::jlimit (-0.9f, 0.9f, 4.0f * x); }, 0.15 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto whole = measureAudio (through (input, c.curve), rate, nullptr, { true, false });
        const auto predicted = sketch.predict (-300, through (sketch.excerpt(), c.curve));

        EXPECT_EQ (predicted.thresholdHundredths, -300);
        EXPECT_NEAR (predicted.loudnessLufs, whole.loudnessLufs, c.loudnessTolerance);
        // The peak pieces hold the crashes, where the whole's true peak is.
        EXPECT_NEAR (predicted.truePeakDb, whole.truePeakDb, 0.05);
    }
}

TEST (LoudnessSketch, TheExcerptIsTheSameForTheSameProgramme)
{
    // Renders repeat: the pieces lie at fixed places, not at random ones.
    const auto input = songLikeProgramme();
    std::vector<double> blocks;
    measureAudio (input, rate, nullptr, { false, false }, &blocks);
    const LoudnessSketch first (input, rate, blocks), second (input, rate, blocks);

    ASSERT_EQ (first.excerpt().getNumSamples(), second.excerpt().getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (first.excerpt().getReadPointer (ch), second.excerpt().getReadPointer (ch),
                                sizeof (float) * (size_t) first.excerpt().getNumSamples()), 0);
}
