#include "dsp/LevelAnalysis.h"

#include <cmath>
#include <limits>

namespace velvet
{
namespace
{
    // Quality factors of the two biquads of a fourth-order Butterworth.
    constexpr float butterworthQ1 = 0.5411961f;
    constexpr float butterworthQ2 = 1.306563f;
    constexpr float lowCorner = 180.0f;
    constexpr float midCentre = 1700.0f;
    constexpr float midQ = 1.1f;
    constexpr std::uint32_t ringMask = static_cast<std::uint32_t> (AnalysisRecord::historySize - 1);

    // The display only needs filters that stay stable and a step that fits an int;
    // a host rate outside what the filters are designed for is held to the nearest end.
    double designRate (double sampleRate) noexcept
    {
        if (! std::isfinite (sampleRate))
            return 44100.0;

        return juce::jlimit (8000.0, 384000.0, sampleRate);
    }

    float finiteOrZero (float x) noexcept
    {
        return std::isfinite (x) ? x : 0.0f;
    }
} // namespace

void LevelAnalysis::prepare (double sampleRate)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    const double fs = designRate (sampleRate);
    analysisStep = juce::jmax (juce::roundToInt (fs / 10000.0), 1);
    analysisPhase = 0;

    const auto highCorner = static_cast<float> (juce::jmin (0.4 * fs, 4000.0));

    for (auto& filters : analysisFilters)
    {
        filters[0].coefficients = Coefficients::makeHighPass (fs, highCorner, butterworthQ1);
        filters[1].coefficients = Coefficients::makeHighPass (fs, highCorner, butterworthQ2);
        filters[2].coefficients = Coefficients::makeLowPass (fs, lowCorner, butterworthQ1);
        filters[3].coefficients = Coefficients::makeLowPass (fs, lowCorner, butterworthQ2);
        filters[4].coefficients = Coefficients::makeBandPass (fs, midCentre, midQ);

        for (auto& filter : filters)
            filter.reset();
    }
}

void LevelAnalysis::analyseChunk (const juce::AudioBuffer<float>& chunk, float inputGainDb, juce::AudioPlayHead* playHead) noexcept
{
    const int numSamples = chunk.getNumSamples();
    const int numChunkChannels = chunk.getNumChannels();

    if (numSamples <= 0 || numChunkChannels <= 0)
        return;

    // The band filters would crawl through denormals on a fading tail.
    juce::ScopedNoDenormals noDenormals;

    const float* a = chunk.getReadPointer (0);
    const float* b = numChunkChannels > 1 ? chunk.getReadPointer (1) : a;
    addHistory (a, b, numSamples);
    measureBands (chunk);
    testClip (chunk, inputGainDb);
    readHostPosition (playHead);

    published.historyWriteCount.store (static_cast<std::int32_t> (historyCounter), std::memory_order_relaxed);
    // Last write of the chunk: a reader that sees the new count sees this chunk's fields.
    published.updateCounter.fetch_add (1, std::memory_order_release);
}

void LevelAnalysis::addHistory (const float* a, const float* b, int numSamples) noexcept
{
    if (analysisPhase >= numSamples)
    {
        // The next entry lies beyond this chunk; the level keeps the last value.
        analysisPhase -= numSamples;
        return;
    }

    int i = analysisPhase;
    int count = 0;
    float sum = 0.0f;
    float peak = 0.0f;

    for (; i < numSamples; i += analysisStep)
    {
        // The louder of the two channels, so a one-sided stereo signal still shows.
        float v = std::abs (a[i]) >= std::abs (b[i]) ? a[i] : b[i];
        v = std::isfinite (v) ? juce::jlimit (-2.0f, 2.0f, v) : 0.0f;

        published.historyRing[historyCounter & ringMask].store (v, std::memory_order_relaxed);
        ++historyCounter;
        ++count;

        peak = juce::jmax (peak, std::abs (v));
        sum += v * v;
    }

    analysisPhase = i - numSamples;
    const float rms = std::sqrt (sum / static_cast<float> (count));
    published.level.store (rms * 0.7f + peak * 0.3f, std::memory_order_relaxed);
}

void LevelAnalysis::measureBands (const juce::AudioBuffer<float>& chunk) noexcept
{
    const int numSamples = chunk.getNumSamples();
    const int usedChannels = juce::jmin (chunk.getNumChannels(), numChannels);
    float highSum = 0.0f;
    float lowSum = 0.0f;
    float midSum = 0.0f;

    for (int ch = 0; ch < usedChannels; ++ch)
    {
        auto& f = analysisFilters[static_cast<size_t> (ch)];
        const float* samples = chunk.getReadPointer (ch);

        for (int s = 0; s < numSamples; ++s)
        {
            const float x = finiteOrZero (samples[s]);
            const float h = f[1].processSample (f[0].processSample (x));
            const float l = f[3].processSample (f[2].processSample (x));
            const float m = f[4].processSample (x);
            highSum += h * h;
            lowSum += l * l;
            midSum += m * m;
        }
    }

    const float w = 1.0f / static_cast<float> (usedChannels * numSamples);
    published.highBand.store (std::sqrt (w * highSum), std::memory_order_relaxed);
    published.lowBand.store (std::sqrt (w * lowSum), std::memory_order_relaxed);
    published.midBand.store (std::sqrt (w * midSum), std::memory_order_relaxed);
}

void LevelAnalysis::testClip (const juce::AudioBuffer<float>& chunk, float inputGainDb) noexcept
{
    // The parameter's value, not the chain's smoothed gain: the lamp answers the dial at once.
    const float gain = juce::Decibels::decibelsToGain (inputGainDb);
    float peak = 0.0f;

    if (! chunk.hasBeenCleared())
    {
        for (int ch = 0; ch < chunk.getNumChannels(); ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (chunk.getReadPointer (ch), chunk.getNumSamples());
            peak = juce::jmax (peak, std::abs (range.getStart()), std::abs (range.getEnd()));
        }
    }

    // Only ever set here; the editor clears it when it has shown the event.
    if (peak * gain >= 1.0f)
        published.clipFlag.store (1, std::memory_order_relaxed);
}

void LevelAnalysis::readHostPosition (juce::AudioPlayHead* playHead) noexcept
{
    float bpm = 0.0f;
    float beatPhase = -1.0f;

    if (playHead != nullptr)
    {
        if (const auto position = playHead->getPosition())
        {
            if (const auto tempo = position->getBpm(); tempo.hasValue() && std::isfinite (*tempo) && *tempo > 0.0)
                bpm = static_cast<float> (juce::jmin (*tempo, static_cast<double> (std::numeric_limits<float>::max())));

            if (const auto ppq = position->getPpqPosition(); position->getIsPlaying() && ppq.hasValue() && std::isfinite (*ppq))
            {
                beatPhase = static_cast<float> (*ppq - std::floor (*ppq));

                // A fraction just below 1 can round up to 1 in single precision; it is the next beat.
                if (beatPhase >= 1.0f)
                    beatPhase = 0.0f;
            }
        }
    }

    published.hostBpm.store (bpm, std::memory_order_relaxed);
    published.hostBeatPhase.store (beatPhase, std::memory_order_relaxed);
}
} // namespace velvet
