// The renderer's own loudness meter against libebur128, the reference, on
// programmes of different rates, widths and shapes, fed in pieces of
// different sizes.
#include "RenderTestSupport.h"
#include "tools/render/measure/LoudnessMeter.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace velvet::render;
using namespace velvet::render::test;

namespace
{
struct Programme
{
    const char* name;
    double rate;
    int channels;
    double seconds;
    std::function<float (int channel, int frame, double rate)> sample;
};

/** Loud and quiet stretches: the gates and the range have work to do. */
float sections (int channel, int frame, double rate)
{
    const auto seconds = frame / rate;
    const float gain = std::fmod (seconds, 7.0) < 4.0 ? 0.5f : 0.02f;
    return testProgramme (channel, frame, rate, gain);
}

/** A sine at a quarter of the rate with a phase that puts its samples off
    the crests: the true peak is 3 dB above the sample peak. */
float offCrestSine (int channel, int frame, double rate)
{
    juce::ignoreUnused (rate);
    return 0.7f * std::sin (juce::MathConstants<float>::halfPi * (float) frame + juce::MathConstants<float>::pi * 0.25f
                            + (float) channel * 0.3f);
}
}

TEST (LoudnessMeter, AgreesWithLibebur128WithinAHundredth)
{
    const Programme programmes[] = {
        { "programme 48 kHz stereo", 48000.0, 2, 12.0, [] (int ch, int i, double r) { return testProgramme (ch, i, r); } },
        { "sections 44.1 kHz stereo", 44100.0, 2, 30.0, sections },
        { "sections mono", 44100.0, 1, 20.0, sections },
        { "off-crest sine", 48000.0, 2, 3.0, offCrestSine },
        { "programme 96 kHz", 96000.0, 2, 6.0, [] (int ch, int i, double r) { return testProgramme (ch, i, r, 0.8f); } },
        { "programme 192 kHz", 192000.0, 2, 4.0, [] (int ch, int i, double r) { return testProgramme (ch, i, r); } },
        { "quiet, near the gate", 48000.0, 2, 8.0, [] (int ch, int i, double r) { return testProgramme (ch, i, r, 0.0006f); } },
    };

    for (const auto& p : programmes)
    {
        SCOPED_TRACE (p.name);
        const int frames = (int) (p.seconds * p.rate);
        juce::AudioBuffer<float> audio (p.channels, frames);
        for (int ch = 0; ch < p.channels; ++ch)
            for (int i = 0; i < frames; ++i)
                audio.setSample (ch, i, p.sample (ch, i, p.rate));

        const auto reference = measureWithLibebur128 (audio, p.rate);
        const auto whole = measureAudio (audio, p.rate);

        EXPECT_NEAR (whole.loudnessLufs, reference.lufs, 0.01);
        EXPECT_NEAR (whole.loudnessRangeLu, reference.rangeLu, 0.01);
        EXPECT_NEAR (whole.truePeakDb, reference.truePeakDb, 0.01);
        EXPECT_NEAR (whole.samplePeakDb, reference.samplePeakDb, 0.001);

        // In odd pieces, as a render hands them over, the figures stay.
        LoudnessMeter meter (p.channels, p.rate);
        for (int start = 0, piece = 1; start < frames; start += piece, piece = piece * 7 % 9973 + 1)
            meter.add (audio, start, juce::jmin (piece, frames - start));

        const auto pieces = meter.figures();
        EXPECT_NEAR (pieces.loudnessLufs, whole.loudnessLufs, 1.0e-6);
        EXPECT_NEAR (pieces.loudnessRangeLu, whole.loudnessRangeLu, 1.0e-6);
        EXPECT_NEAR (pieces.truePeakDb, whole.truePeakDb, 1.0e-4);
    }
}

TEST (LoudnessMeter, SilenceMeasuresMinusInfinity)
{
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    const auto f = measureAudio (silence, 48000.0);
    EXPECT_TRUE (std::isinf (f.loudnessLufs) && f.loudnessLufs < 0.0);
    EXPECT_TRUE (std::isinf (f.truePeakDb) && f.truePeakDb < 0.0);
    EXPECT_EQ (f.loudnessRangeLu, 0.0);
}
