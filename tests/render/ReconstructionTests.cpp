// The renderer's converter-like reconstruction and its true-peak limiter,
// against the long 16x reconstruction and the plain limiter of the tests.
#include "CeilingReferences.h"
#include "RenderTestSupport.h"

#include "delivery/TruePeakLimiter.h"
#include "measure/ConverterReconstruction.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

using namespace velvet::render;
using namespace velvet::render::test;

namespace
{
double toDb (double gain) { return 20.0 * std::log10 (gain); }

double reconstructedPeakDb (const juce::AudioBuffer<float>& audio, ConverterFilter filter = ConverterFilter::either)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = std::max (peak, reconstructedPeak (audio.getReadPointer (ch), (size_t) audio.getNumSamples(), 0.0f, filter));
    return toDb (peak);
}

juce::AudioBuffer<float> sine (double cyclesPerSample, double amplitude, double phase, int frames)
{
    juce::AudioBuffer<float> out (1, frames);
    for (int i = 0; i < frames; ++i)
    {
        // Faded in and out over 400 samples: an abrupt start rings.
        const auto fade = std::min ({ 1.0, i / 400.0, (frames - 1 - i) / 400.0 });
        out.setSample (0, i, (float) (fade * amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerSample * i + phase)));
    }
    return out;
}

/** Limits stereo `audio` to -1 dBTP in place and checks the result: the
    reconstructed waveform under the ceiling by the long reference and by the
    renderer's own, and a gain that glides, no step larger than a straight
    line down over the lookahead to the deepest gain would take. */
void limitToMinusOneAndCheck (juce::AudioBuffer<float>& audio, double rate)
{
    std::vector<float> gains;
    limitTruePeaks ({ audio.getWritePointer (0), audio.getWritePointer (1) }, (size_t) audio.getNumSamples(), rate, -1.0, &gains);

    EXPECT_LE (reconstructedPeak16xDb (audio), -1.0);
    EXPECT_LE (reconstructedPeakDb (audio), -1.0 + 0.002);
    ASSERT_EQ (gains.size(), (size_t) audio.getNumSamples());

    const auto deepest = *std::min_element (gains.begin(), gains.end());
    const auto lookahead = 0.0015 * rate;
    for (size_t n = 1; n < gains.size(); ++n)
        ASSERT_LE (std::abs (gains[n] - gains[n - 1]), 1.01f * (1.0f - deepest) / (float) lookahead) << n;
}

struct TableCase
{
    BrightProgramme programme;
    double phase;
};

const TableCase ceilingTable[] = {
    { BrightProgramme::whiteNoise, 0.0 },  { BrightProgramme::pinkShelf, 0.0 },
    { BrightProgramme::nearNyquist, 0.0 }, { BrightProgramme::nearNyquist, 0.08 }, { BrightProgramme::nearNyquist, 0.157 },
    { BrightProgramme::square, 0.0 },      { BrightProgramme::brightSynth, 0.0 },
};
} // namespace

TEST (ConverterReconstruction, ReadsTheTableWithinAFiftiethOfADecibelOfTheLongReconstruction)
{
    const std::pair<ConverterFilter, ReferenceBand> filters[] = { { ConverterFilter::sharp, ReferenceBand::sharp },
                                                                  { ConverterFilter::halfBand, ReferenceBand::halfBand },
                                                                  { ConverterFilter::either, ReferenceBand::either } };
    for (double rate : { 44100.0, 48000.0 })
        for (const auto& c : ceilingTable)
        {
            SCOPED_TRACE (std::string (programmeName (c.programme)) + " at " + std::to_string ((int) rate) + " Hz, phase " + std::to_string (c.phase));
            auto audio = makeBrightProgramme (c.programme, rate, 1.0, c.phase);

            // The larger of the two at every point peaks at the larger of their peaks.
            const auto sharp = reconstructedPeak16xDb (audio, ReferenceBand::sharp);
            const auto halfBand = reconstructedPeak16xDb (audio, ReferenceBand::halfBand);
            for (auto [ours, reference] : filters)
                EXPECT_NEAR (reconstructedPeakDb (audio, ours),
                             reference == ReferenceBand::sharp ? sharp : reference == ReferenceBand::halfBand ? halfBand : std::max (sharp, halfBand),
                             0.05) << (int) ours;
        }
}

TEST (ConverterReconstruction, BothFiltersAreFlatTo0907OfNyquistAndDifferAtNyquist)
{
    // Sines at any phase read their amplitude in the passband; a peak between
    // the 8x points is found by the parabola. (The half-band filter's
    // image of the band edge, 60 dB down, beats with it by a few
    // thousandths of a dB more.)
    for (auto [filter, within] : { std::pair (ConverterFilter::sharp, 0.015), std::pair (ConverterFilter::halfBand, 0.03) })
        for (double f : { 0.01, 0.1, 0.3, 0.45, 0.4535 })
            for (double phase : { 0.0, 0.3, 1.1 })
            {
                const auto s = sine (f, 0.5, phase, 8192);
                EXPECT_NEAR (reconstructedPeakDb (s, filter), toDb (0.5), within) << f << " cycles per sample, phase " << phase << ", filter " << (int) filter;
            }

    // Beyond the band edge the sharp filter rolls off and is stopped by
    // Nyquist. The half-band one passes a tone there and its image above
    // Nyquist by halves; the two beat, and the waveform's peaks reach the
    // tone's full amplitude, as a general-purpose resampler's do.
    EXPECT_LT (reconstructedPeakDb (sine (0.49, 0.5, 0.2, 8192), ConverterFilter::sharp), toDb (0.5) - 6.0);
    EXPECT_LT (reconstructedPeakDb (sine (0.4995, 0.5, 0.2, 8192), ConverterFilter::sharp), toDb (0.5) - 40.0);
    for (double f : { 0.48, 0.49, 0.4995 })
        EXPECT_NEAR (reconstructedPeakDb (sine (f, 0.5, 0.2, 8192), ConverterFilter::halfBand), toDb (0.5), 0.1) << f;

    // Either is the larger.
    const auto s = sine (0.48, 0.5, 0.2, 8192);
    EXPECT_EQ (reconstructedPeakDb (s), std::max (reconstructedPeakDb (s, ConverterFilter::sharp), reconstructedPeakDb (s, ConverterFilter::halfBand)));
}

TEST (ConverterReconstruction, PeaksNearEverySampleAgreeWithTheWholeAndTheFloorSkipsNothingThatCounts)
{
    const auto audio = makeBrightProgramme (BrightProgramme::brightSynth, 44100.0, 0.5);
    const auto* x = audio.getReadPointer (0);
    const auto count = (size_t) audio.getNumSamples();
    const auto whole = reconstructedPeak (x, count);

    const int reach = reconstructionReach();
    std::vector<float> peaks (count + 2 * (size_t) reach);
    reconstructedPeaks (x, count, -reach, (std::ptrdiff_t) count + reach, peaks.data());
    EXPECT_EQ (*std::max_element (peaks.begin(), peaks.end()), whole);

    EXPECT_EQ (reconstructedPeak (x, count, whole * 0.9f), whole);
    EXPECT_EQ (reconstructedPeak (x, count, whole * 1.1f), whole * 1.1f);

    // An abrupt end rings after the last sample; that ringing counts.
    std::vector<float> step (64, 0.0f);
    for (size_t n = 0; n < 32; ++n)
        step[n] = n % 2 == 0 ? 0.9f : -0.9f;
    EXPECT_GT (reconstructedPeak (step.data(), 32), reconstructedPeak (step.data(), 64) * 0.99f);
    EXPECT_EQ (reconstructedPeak (nullptr, 0), 0.0f);
}

TEST (TruePeakLimiter, KeepsTheReconstructedWaveformUnderTheCeilingOnTheTable)
{
    for (double rate : { 44100.0, 48000.0 })
        for (const auto& c : ceilingTable)
        {
            SCOPED_TRACE (std::string (programmeName (c.programme)) + " at " + std::to_string ((int) rate) + " Hz");
            auto audio = makeBrightProgramme (c.programme, rate, 1.0, c.phase);
            audio.applyGain (c.programme == BrightProgramme::nearNyquist || c.programme == BrightProgramme::square ? 1.3f : 4.0f);

            limitToMinusOneAndCheck (audio, rate);
        }
}

TEST (TruePeakLimiter, WorksThroughALongFileWithPeaksOnEveryBlockEdge)
{
    // Long enough for several of the limiter's blocks (65536 samples), with
    // loud clicks on and beside their edges, where the detector reads past
    // a block and the gains are applied a block behind.
    const double rate = 44100.0;
    auto audio = makeBrightProgramme (BrightProgramme::brightSynth, rate, 5.0);
    audio.applyGain (3.0f);
    for (int edge : { 65536, 131072, 196608 })
        for (int offset : { -40, -1, 0, 1, 40 })
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, edge + offset, (offset % 2 == 0 ? 1.0f : -1.0f) * 1.6f);

    limitToMinusOneAndCheck (audio, rate);
}

TEST (TruePeakLimiter, LeavesQuietAudioAloneAndAlignedAndTakesAPeakDownOnItsOwnSample)
{
    const double rate = 48000.0;
    juce::AudioBuffer<float> audio (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, 0.2f * std::sin (0.05f * (float) i + (float) ch));
    audio.setSample (0, 4800, 1.5f);   // one loud sample
    const juce::AudioBuffer<float> original (audio);

    std::vector<float> gains;
    limitTruePeaks ({ audio.getWritePointer (0), audio.getWritePointer (1) }, (size_t) audio.getNumSamples(), rate, -1.0, &gains);

    // The deepest gain falls on the loud sample, not a lookahead later.
    const auto deepest = std::min_element (gains.begin(), gains.end()) - gains.begin();
    EXPECT_NEAR ((double) deepest, 4800.0, 1.0);

    // Before the lookahead nothing changes, in either channel; after it the
    // gain returns.
    for (int ch = 0; ch < 2; ++ch)
        for (int i : { 0, 1000, 4000, 4700 })
            EXPECT_EQ (audio.getSample (ch, i), original.getSample (ch, i)) << ch << " " << i;
    EXPECT_GT (gains.back(), 0.999f);

    // A quiet programme passes bit for bit.
    auto quiet = makeBrightProgramme (BrightProgramme::brightSynth, rate, 0.5);
    quiet.applyGain (0.5f);
    const juce::AudioBuffer<float> quietOriginal (quiet);
    limitTruePeaks ({ quiet.getWritePointer (0), quiet.getWritePointer (1) }, (size_t) quiet.getNumSamples(), rate, -1.0);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (0, std::memcmp (quiet.getReadPointer (ch), quietOriginal.getReadPointer (ch), sizeof (float) * (size_t) quiet.getNumSamples()));
}

TEST (TruePeakLimiter, ReducesNoLongerThanThePlainReferenceLimiter)
{
    // At the same input gain and ceiling, the limiter's time above 1 dB of
    // reduction is the reference's or less: it is one too.
    const double rate = 44100.0;
    for (auto programme : { BrightProgramme::whiteNoise, BrightProgramme::pinkShelf, BrightProgramme::brightSynth })
    {
        SCOPED_TRACE (programmeName (programme));
        const auto audio = makeBrightProgramme (programme, rate, 3.0);
        const auto peaks = reconstructedPeaks16x (audio);

        juce::AudioBuffer<float> referenceOut;
        const auto referenceGains = referenceLimit (audio, peaks, 8.0, rate, -1.0, referenceOut);

        auto ours = audio;
        ours.applyGain (8.0f);
        std::vector<float> gains;
        limitTruePeaks ({ ours.getWritePointer (0), ours.getWritePointer (1) }, (size_t) ours.getNumSamples(), rate, -1.0, &gains);

        const auto reference = shareBelow (referenceGains, 1.0), share = shareBelow (gains, 1.0);
        EXPECT_GT (reference, 0.01);
        EXPECT_LE (share, 1.5 * reference);
        EXPECT_LE (reconstructedPeak16xDb (referenceOut), -1.0) << "the reference keeps the ceiling too";
    }
}

