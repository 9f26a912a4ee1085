// What the level analysis costs while the editor shows. Every iteration
// analyses one second of stereo audio, so the time per iteration is the cost
// per second of audio; "load" is that as a share of one core.
#include "dsp/AnalysisReader.h"
#include "dsp/LevelAnalysis.h"
#include "plugin/VelvetPress.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
juce::AudioBuffer<float> programme (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (7);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / sampleRate)
                                         + 0.2f * (random.nextFloat() - 0.5f));
    return buffer;
}

// Arguments: sample rate, chunk length.
void analysisPerSecondOfAudio (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const int chunkLength = (int) state.range (1);
    const int secondLength = (int) sampleRate;

    velvet::LevelAnalysis analysis;
    analysis.prepare (sampleRate);
    auto audio = programme (2, secondLength, sampleRate);
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        for (int offset = 0; offset < secondLength; offset += chunkLength)
        {
            const int length = juce::jmin (chunkLength, secondLength - offset);
            const juce::AudioBuffer<float> chunk (audio.getArrayOfWritePointers(), 2, offset, length);
            analysis.analyseChunk (chunk, 0.0f, nullptr);
        }
        benchmark::DoNotOptimize (analysis.record().level.load());
    }

    state.counters["load"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (analysisPerSecondOfAudio)
    ->ArgNames ({ "rate", "chunk" })
    ->Args ({ 44100, 64 })->Args ({ 44100, 512 })->Args ({ 48000, 512 })->Args ({ 96000, 512 })->Args ({ 192000, 1024 })
    ->Unit (benchmark::kMicrosecond);

// The processor's block for one second of audio with the editor hidden (0) and
// showing (1): the difference is what the analysis adds inside the plug-in.
void processorPerSecondOfAudio (benchmark::State& state)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockLength = 512;

    VelvetPress processor;
    processor.prepareToPlay (sampleRate, blockLength);
    velvet::AnalysisReader::setEditorVisible (processor.getAnalysisRecord(), state.range (0) != 0);
    const auto source = programme (2, (int) sampleRate, sampleRate);
    juce::AudioBuffer<float> block (2, blockLength);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int offset = 0; offset < (int) sampleRate; offset += blockLength)
        {
            const int length = juce::jmin (blockLength, (int) sampleRate - offset);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, source, ch, offset, length);
            juce::AudioBuffer<float> hostBlock (block.getArrayOfWritePointers(), 2, length);
            processor.processBlock (hostBlock, midi);
        }
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
    }

    state.counters["load"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (processorPerSecondOfAudio)->ArgName ("editorShowing")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// One editor tick's reading: new-counter check, history copy, clip flag.
void editorTickRead (benchmark::State& state)
{
    velvet::LevelAnalysis analysis;
    analysis.prepare (44100.0);
    const auto audio = programme (2, 512, 44100.0);
    analysis.analyseChunk (audio, 0.0f, nullptr);
    velvet::AnalysisReader::History history;
    std::int32_t lastSeen = 0;

    for (auto _ : state)
    {
        lastSeen = 0;
        if (velvet::AnalysisReader::takeNewCounter (analysis.record(), lastSeen))
            velvet::AnalysisReader::copyHistory (analysis.record(), history);
        benchmark::DoNotOptimize (velvet::AnalysisReader::consumeClip (analysis.record()));
        benchmark::DoNotOptimize (history.data());
    }
}
BENCHMARK (editorTickRead)->Unit (benchmark::kNanosecond);
} // namespace

BENCHMARK_MAIN();
