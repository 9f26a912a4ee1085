// The report picture: its size, and its curves where the measurements of
// the written file put them.
#include "RenderTestSupport.h"

#include "tools/render/measure/LongTermSpectrum.h"
#include "tools/render/report/ReportLayout.h"

#include <ebur128.h>
#include <gtest/gtest.h>
#include <cmath>

using namespace velvet::render::test;
namespace layout = velvet::render::reportLayout;

namespace
{
std::string path (const juce::File& f) { return f.getFullPathName().toStdString(); }

/** Short-term loudness (the 3 s ending at `seconds`) of a file, by libebur128. */
double shortTermAt (const juce::AudioBuffer<float>& audio, double rate, double seconds)
{
    auto* state = ebur128_init ((unsigned int) audio.getNumChannels(), (unsigned long) rate, EBUR128_MODE_S);
    const auto end = (int) std::lround (seconds * rate);
    std::vector<float> frames;

    for (int i = 0; i < end; ++i)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            frames.push_back (audio.getSample (ch, i));

    ebur128_add_frames_float (state, frames.data(), (size_t) end);
    double lufs = 0.0;
    ebur128_loudness_shortterm (state, &lufs);
    ebur128_destroy (&state);
    return lufs;
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** The middle row of the pixels of `colour` in column x of `area`, or -1. */
float rowOf (const juce::Image& image, int x, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    std::vector<int> rows;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        if (near (image.getPixelAt (x, y), colour, tolerance))
            rows.push_back (y);

    return rows.empty() ? -1.0f : (float) rows[rows.size() / 2];
}

class ReportTest : public ScratchFolderTest
{
protected:
    ReportTest() : ScratchFolderTest ("velvet-report-test") {}
};
}

TEST_F (ReportTest, CurvesSitWhereTheWrittenFileMeasures)
{
    const double rate = 48000.0, seconds = 8.0;
    const auto input = file ("song.wav");
    writeWav (input, rate, 2, (int) (seconds * rate), [&] (int ch, int i)
    {
        // A slow swell, so the short-term loudness moves across the plot.
        return testProgramme (ch, i, rate, 0.05f + 0.4f * (float) (i / (seconds * rate)));
    });

    const auto run = runRenderer ({ path (input), "-o", path (file ("song-master.wav")), "--json",
                                    "--target-lufs", "-11", "--report", path (file ("song.png")) }, directory);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto image = juce::ImageFileFormat::loadFrom (file ("song.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1600);
    EXPECT_EQ (image.getHeight(), 900);

    const auto master = readAudio (file ("song-master.wav"));
    const auto original = readAudio (input);
    const auto loudnessLu = (layout::loudnessTop - layout::loudnessBottom) / (float) layout::loudness.getHeight();

    for (double t : { 3.5, 5.0, 7.0 })
    {
        SCOPED_TRACE (testing::Message() << t << " s");
        const auto x = (int) std::lround (layout::xOf (t, seconds));

        for (auto [audio, colour] : { std::pair (&master, layout::output), std::pair (&original, layout::input) })
        {
            const auto row = rowOf (image, x, layout::loudness, colour);
            ASSERT_GE (row, 0.0f) << "no curve in column " << x;
            EXPECT_NEAR (row, layout::yOfLoudness (shortTermAt (*audio, rate, t)), 0.75f / loudnessLu + 2.0f);
        }
    }

    // The target line, dashed: look along a stretch of the row it belongs on.
    const auto targetRow = (int) layout::yOfLoudness (-11.0);
    int dashes = 0;
    for (int x = layout::loudness.getX(); x < layout::loudness.getRight(); ++x)
        for (int y = targetRow - 2; y <= targetRow + 2; ++y)
            dashes += near (image.getPixelAt (x, y), layout::target, 40) ? 1 : 0;
    EXPECT_GT (dashes, layout::loudness.getWidth() / 3);

    // The deepest gain reduction: the reduction area reaches its row somewhere.
    const auto maxReduction = (double) parseSummary (run.out)["max_gain_reduction_db"];
    ASSERT_GT (maxReduction, 0.5);
    float deepest = 0.0f;
    for (int x = layout::reduction.getX() + 1; x < layout::reduction.getRight() - 1; ++x)
        for (int y = layout::reduction.getY(); y < layout::reduction.getBottom(); ++y)
            if (near (image.getPixelAt (x, y), layout::reductionColour, 60))
                deepest = std::max (deepest, (float) y);
    EXPECT_NEAR (deepest, layout::yOfReduction (maxReduction, maxReduction), 3.0f);
}

TEST_F (ReportTest, ABatchGetsOnePictureBesideEachOutput)
{
    for (auto name : { "a.wav", "b.wav" })
        writeWav (file (name), 48000.0, 1, 24000, [] (int ch, int i) { return testProgramme (ch, i, 48000.0); });

    const auto run = runRenderer ({ path (file ("a.wav")), path (file ("b.wav")), "-o", path (file ("out")),
                                    "--report", "ignored.png" }, directory);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (fileNames (file ("out")), juce::StringArray ({ "a.png", "a.wav", "b.png", "b.wav" }));
}

TEST (LongTermSpectrum, ASineReadsItsPowerInItsBandAndLittleElsewhere)
{
    // Amplitude 1 in one channel of two: the band's mean square over both
    // channels is 0.25, -6 dB.
    // A low band is a few bins wide: some of the window's main lobe falls
    // into its neighbours.
    struct Case { double rate, hz; size_t band; double tolerance; };
    for (auto c : { Case { 44100.0, 1000.0, 17, 0.2 }, Case { 48000.0, 25.0, 1, 1.0 }, Case { 96000.0, 16000.0, 29, 0.2 } })
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.rate);
        juce::AudioBuffer<float> audio (2, (int) (c.rate * 3.0));
        audio.clear();
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * c.hz * i / c.rate));

        const auto bands = velvet::render::longTermSpectrumDb (audio, c.rate);
        ASSERT_EQ (bands.size(), velvet::render::thirdOctaveCentresHz().size());
        EXPECT_NEAR (bands[c.band], -6.0, c.tolerance);

        for (size_t b = 0; b < bands.size(); ++b)
            if (b + 1 < c.band || b > c.band + 1)
                EXPECT_LT (bands[b], -40.0f) << "band " << b;
    }
}

TEST_F (ReportTest, SpectrumCurvesSitAtTheMastersBandLevels)
{
    // A loud low tone and a soft high one: 20 dB apart in the picture.
    const double rate = 48000.0;
    const auto input = file ("tones.wav");
    writeWav (input, rate, 2, (int) (4 * rate), [&] (int, int i)
    {
        const auto t = i / rate;
        return (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * t)
                        + 0.04 * std::sin (2.0 * juce::MathConstants<double>::pi * 5000.0 * t));
    });

    const auto run = runRenderer ({ path (input), "-o", path (file ("tones-master.wav")), "--float",
                                    "--report", path (file ("tones.png")) }, directory);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto image = juce::ImageFileFormat::loadFrom (file ("tones.png"));
    const auto bands = velvet::render::longTermSpectrumDb (readAudio (file ("tones-master.wav")), rate);
    const auto original = velvet::render::longTermSpectrumDb (readAudio (input), rate);
    float loudest = -1000.0f;
    for (auto db : bands) loudest = std::max (loudest, db);
    for (auto db : original) loudest = std::max (loudest, db);
    const auto top = layout::spectrumTopDb (loudest);
    const auto& centres = velvet::render::thirdOctaveCentresHz();

    for (size_t band : { (size_t) 7, (size_t) 24 })   // 100 Hz, 5 kHz
    {
        SCOPED_TRACE (testing::Message() << centres[band] << " Hz");
        const auto x = (int) std::lround (layout::xOfFrequency (centres[band]));
        int highest = -1;
        for (int y = layout::spectrum.getY(); y < layout::spectrum.getBottom() && highest < 0; ++y)
            for (int dx = -1; dx <= 1; ++dx)
                if (near (image.getPixelAt (x + dx, y), layout::output, 40))
                    highest = y;

        ASSERT_GE (highest, 0) << "no master curve in column " << x;
        EXPECT_NEAR ((float) highest, layout::yOfBand (bands[band], top), 4.0f);
    }
}
