// The whole processor against a plain reference build of its chain: sample by
// sample, the framework's filters, and the C library's tanhf where the
// product uses its own vectorised tanh. Over seconds of a music-like signal
// the two may differ only by rounding, far below anything audible.
//
// Where the difference comes from, stage by stage (96 kHz, amounts 1): the
// tanh outputs differ by -130 to -138 dBFS and the signal entering Sheen by
// -129 dBFS; Sheen's 5200 Hz high-pass, a float transposed direct form II
// running at 4x the rate, leaves -103 dBFS. Its rounding error enters through
// the poles alone, whose gain near DC is 1 / (1 + a1 + a2), about 150 at
// 384 kHz (33 at 176.4 kHz), so any change of a last bit upstream (another C
// library's tanhf, a correctly rounded tanh) rounds differently there and
// shows at that level. Sheen's tanh and weights, Attack's gain (up to 2.3)
// and the output gain take it to -98 dBFS at the output.
//
// So the tests hold the product to three things: the processor is the
// reference chain with the product's tanh, bit for bit; the product's tanh
// moves the chain's output by less than -110 dBFS where the filters carry the
// difference without rounding it up (their recursions in double); and with the
// product's float filters the processor is no further from the library build
// than a correctly rounded tanh is, and below -95 dBFS.
#include "EngineTestSupport.h"

#include "engine/LanesTanh.h"

#include <array>
#include <random>

using namespace enginetest;

namespace
{
/** Bass, a chord, noise hits on every beat and a slow swell: peaks near 0.9.
    `hitLevel` and `hitDecay` (s) set how hard the hits are. */
juce::AudioBuffer<float> musicLike (double rate, int samples, float hitLevel, double hitDecay)
{
    juce::AudioBuffer<float> buffer (2, samples);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const double twoPi = juce::MathConstants<double>::twoPi;
    const int beat = (int) (rate * 0.25);

    for (int i = 0; i < samples; ++i)
    {
        const double t = i / rate;
        const double hit = std::exp (-(double) (i % beat) / (rate * hitDecay));
        const double swell = 0.6 + 0.4 * std::sin (twoPi * 0.3 * t);
        const float n = noise (rng);
        for (int ch = 0; ch < 2; ++ch)
        {
            const double tone = 0.35 * std::sin (twoPi * (55.0 + ch) * t)
                              + 0.12 * (std::sin (twoPi * 440.0 * t) + std::sin (twoPi * 554.4 * t + ch) + std::sin (twoPi * 659.3 * t))
                              + 0.05 * std::sin (twoPi * 7300.0 * t);
            buffer.setSample (ch, i, (float) (swell * tone + hitLevel * hit * n));
        }
    }
    return buffer;
}

using TanhFunction = float (*) (float);
float libraryTanh (float v) { return std::tanh (v); }
float correctlyRoundedTanh (float v) { return (float) std::tanh ((double) v); }
float productTanh (float v) { return velvet::tanhOf (v); }

float clamp01 (float v) { return v < 0.0f ? 0.0f : std::min (v, 1.0f); }
float onePole (double w) { return 1.0f - (float) std::exp (-w); }

/** The chain written out plainly for steady controls (no ramps): every
    section as a per-sample formula with the given tanh, the framework's IIR
    filters in FilterFloat (float as in the product; double for recursions
    that do not magnify rounding), the limiter off. */
template <typename FilterFloat>
class ReferenceChain
{
public:
    ReferenceChain (TanhFunction tanhToUse, double rate, int maxBlock, float amount, float inDb, float outDb)
        : tanh (tanhToUse), b (amount), d (amount), tp (amount), s (amount), p (amount)
    {
        oversampler.initProcessing ((size_t) maxBlock);
        const double fs4 = 4.0 * rate;
        bodyCoeff = onePole (2.0 * juce::MathConstants<double>::pi * 135.0 / fs4);
        densityCoeff = onePole (2.0 * juce::MathConstants<double>::pi * 4100.0 / fs4);
        fastCoeff = onePole (1.0 / (fs4 * 0.0012));
        slowCoeff = onePole (1.0 / (fs4 * 0.035));
        levelCoeff = onePole (1.0 / (fs4 * 0.015));
        for (int ch = 0; ch < 2; ++ch)
        {
            bodyBand[ch].coefficients = juce::dsp::IIR::Coefficients<FilterFloat>::makeBandPass (fs4, 410.0, 1.35);
            sheenHighpass[ch].coefficients = juce::dsp::IIR::Coefficients<FilterFloat>::makeHighPass (fs4, 5200.0);
            sheenBand[ch].coefficients = juce::dsp::IIR::Coefficients<FilterFloat>::makeBandPass (fs4, 3300.0, 0.85);
        }
        e = clamp01 ((p - 0.4f) / 0.35f);
        gIn = juce::Decibels::decibelsToGain (inDb);
        gOut = juce::Decibels::decibelsToGain (outDb - 2.7f * p + 1.55f * e);
    }

    void process (juce::AudioBuffer<float>& chunk)
    {
        juce::dsp::AudioBlock<float> block (chunk);
        auto up = oversampler.processSamplesUp (block);
        for (size_t j = 0; j < up.getNumSamples(); ++j)
            for (int ch = 0; ch < 2; ++ch)
            {
                float* v = up.getChannelPointer ((size_t) ch) + j;
                *v = step (ch, *v);
            }
        oversampler.processSamplesDown (block);
    }

private:
    float step (int ch, float sample)
    {
        const float x = gIn * sample;
        float y = x;

        // Body
        bodyLp[ch] = bodyLp[ch] + (y - bodyLp[ch]) * bodyCoeff;
        const float band = (float) bodyBand[ch].processSample (y);
        y = y + b * (tanh (3.0f * bodyLp[ch]) * (0.11f * b + 0.37f) - (0.6f - 0.1f * b) * band);

        // Density
        const float h = std::max (d - 0.4f, 0.0f);
        const float trim = juce::Decibels::decibelsToGain (-6.2f * h);
        const float l = d * std::sqrt (d);
        const float nl = clamp01 ((d - 0.36f) / 0.14f);
        const float in = clamp01 ((d - 0.5f) * 4.0f);
        const float drive = ((1.0f - 0.8f * in) * nl * 0.43f + 1.33f) * l * (1.0f - 0.44f * h);
        const float room = std::max (1.0f - std::abs (y), 0.0f);
        densityLp[ch] = densityLp[ch] + (y - densityLp[ch]) * densityCoeff;
        const float z = y + drive * y * room * room;
        const float pc = clamp01 ((std::abs (z) - 0.27f) / 0.3f);
        y = (z + l * (0.12f + 0.58f * nl) * (z - densityLp[ch])) * (1.0f + 0.44f * l * nl * pc) * trim;

        // Tape
        const float k = 1.0f + 0.85f * tp;
        const float m = 1.0f + (0.68f - 0.14f * tp) * tp;
        y = tanh (k * y) * m / k + (y - tanh (y)) * (1.0f - tp);

        // Sheen
        const float u = std::max (s - 0.3f, 0.0f);
        const float w = (0.33f * s + 0.96f - 0.48f * u) * s;
        const float dw = 1.0f - 0.08f * std::min (8.0f * s, 1.0f);
        const float bw = 0.43f * s - 0.31f * u;
        const float high = (float) sheenHighpass[ch].processSample (y);
        const float mid = (float) sheenBand[ch].processSample (y);
        y = tanh (1.4f * high) * w + dw * y + bw * mid;

        // Attack
        fast[ch] = fast[ch] + (std::abs (y) - fast[ch]) * fastCoeff;
        slow[ch] = slow[ch] + (std::abs (y) - slow[ch]) * slowCoeff;
        const float ratio = (fast[ch] - slow[ch]) / (slow[ch] + 0.04f);
        const float mr = std::clamp (ratio, 0.0f, 1.2f);
        const float ax = std::abs (x);
        const float avg = level[ch];
        level[ch] = level[ch] + (ax - level[ch]) * levelCoeff;
        y = y * velvet::AttackSection::gain (velvet::AttackSection::constantsFor (p), mr, ax, avg);

        return y * gOut;
    }

    TanhFunction tanh;
    juce::dsp::Oversampling<float> oversampler { 2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true };
    float b, d, tp, s, p, e, gIn, gOut;
    float bodyCoeff, densityCoeff, fastCoeff, slowCoeff, levelCoeff;
    float bodyLp[2] {}, densityLp[2] {}, fast[2] {}, slow[2] {}, level[2] {};
    juce::dsp::IIR::Filter<FilterFloat> bodyBand[2], sheenHighpass[2], sheenBand[2];
};

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

float dBFS (float v) { return juce::Decibels::gainToDecibels (v, -400.0f); }

struct Case { double rate; float amount; };
constexpr std::array<Case, 4> cases { { { 44100.0, 0.5f }, { 44100.0, 1.0f }, { 96000.0, 0.5f }, { 96000.0, 1.0f } } };

/** Largest differences over 3 s of musicLike for one case, all chains fed the same blocks. */
struct Differences
{
    float libraryPeak;
    float processorToProductTanhChain;  // float filters
    float processorToLibraryChain;      // float filters
    float correctlyRoundedToLibrary;    // float filters
    float productToLibraryTanh;         // filters in double
};

Differences measure (const Case& c)
{
    constexpr int block = 512;
    const int total = (int) (3.0 * c.rate);

    VelvetPress processor;
    for (const auto& row : velvet::sectionTable)
        setPlain (processor, row.amountId, c.amount);
    processor.prepareToPlay (c.rate, block);

    const float inDb = processor.parameterTree.getRawParameterValue (velvet::ids::in)->load();
    const float outDb = processor.parameterTree.getRawParameterValue (velvet::ids::out)->load();
    ReferenceChain<float> library (libraryTanh, c.rate, block, c.amount, inDb, outDb);
    ReferenceChain<float> correctlyRounded (correctlyRoundedTanh, c.rate, block, c.amount, inDb, outDb);
    ReferenceChain<float> product (productTanh, c.rate, block, c.amount, inDb, outDb);
    ReferenceChain<double> libraryExactFilters (libraryTanh, c.rate, block, c.amount, inDb, outDb);
    ReferenceChain<double> productExactFilters (productTanh, c.rate, block, c.amount, inDb, outDb);

    const auto input = musicLike (c.rate, total, 0.3f, 0.012);
    std::array<juce::AudioBuffer<float>, 6> out { input, input, input, input, input, input };
    {
        juce::ScopedNoDenormals noDenormals; // as the processor runs
        for (int start = 0; start < total; start += block)
        {
            const int n = std::min (block, total - start);
            const auto view = [&] (int k) { return juce::AudioBuffer<float> (out[(size_t) k].getArrayOfWritePointers(), 2, start, n); };
            auto v0 = view (0), v1 = view (1), v2 = view (2), v3 = view (3), v4 = view (4), v5 = view (5);
            process (processor, v0);
            library.process (v1);
            correctlyRounded.process (v2);
            product.process (v3);
            libraryExactFilters.process (v4);
            productExactFilters.process (v5);
        }
    }

    return { peakOf (out[1]), largestDifference (out[0], out[3]), largestDifference (out[0], out[1]),
             largestDifference (out[2], out[1]), largestDifference (out[5], out[4]) };
}

const Differences& differencesFor (size_t index)
{
    static std::array<Differences, cases.size()> results {};
    static std::array<bool, cases.size()> measured {};
    if (! measured[index])
    {
        results[index] = measure (cases[index]);
        measured[index] = true;
    }
    return results[index];
}
} // namespace


TEST (ReferenceChain, WholeProcessorIsTheChainWithTheProductsTanhBitForBit)
{
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (differencesFor (i).processorToProductTanhChain, 0.0f) << "rate " << cases[i].rate << ", amount " << cases[i].amount;
}

TEST (ReferenceChain, ProductsTanhMovesTheOutputLessThanMinus110dBFSThroughFiltersThatDoNotMagnifyRounding)
{
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& d = differencesFor (i);
        EXPECT_GT (d.libraryPeak, 0.5f);
        EXPECT_LT (dBFS (d.productToLibraryTanh), -110.0f) << "rate " << cases[i].rate << ", amount " << cases[i].amount;
    }
}

TEST (ReferenceChain, WholeProcessorIsAsCloseToTheLibraryTanhBuildAsACorrectlyRoundedTanh)
{
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& d = differencesFor (i);
        const auto& c = cases[i];
        EXPECT_LT (dBFS (d.processorToLibraryChain), -95.0f) << "rate " << c.rate << ", amount " << c.amount;
        EXPECT_LE (d.processorToLibraryChain, 2.0f * d.correctlyRoundedToLibrary)
            << "rate " << c.rate << ", amount " << c.amount << ": ours " << dBFS (d.processorToLibraryChain)
            << " dBFS, a correctly rounded tanh " << dBFS (d.correctlyRoundedToLibrary) << " dBFS";
    }
}
