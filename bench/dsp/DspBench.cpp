// Cost of the plain DSP units at 48 kHz stereo in 512-frame blocks.
// Counters: per_frame is the time per stereo frame (printed as e.g. "5.7n",
// nanoseconds); realtime is seconds of 48 kHz audio processed per second of
// one core ("3.6k/s" means 3600 x real time); per_output is the time per
// resampler output sample.

#include "dsp/LimiterEngine.h"
#include "dsp/ReconstructionResampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr std::size_t block = 512;
constexpr std::size_t programmeFrames = 48000 * 4;

/** Four seconds of stereo programme: tones, noise bursts and transients at `peak`. */
std::vector<float> programme (float peak)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> x (2 * programmeFrames);
    for (std::size_t i = 0; i < programmeFrames; ++i)
    {
        const double t = (double) i / rate;
        const double body = 0.45 * std::sin (2.0 * M_PI * 55.0 * t) + 0.25 * std::sin (2.0 * M_PI * 440.0 * t);
        const double burst = (i % 24000) < 2400 ? 0.3 * noise (random) : 0.05 * noise (random);
        x[2 * i] = (float) ((body + burst) * peak);
        x[2 * i + 1] = (float) ((0.9 * body - burst) * peak);
    }
    return x;
}

void setCounters (benchmark::State& state, std::size_t framesPerIteration)
{
    const auto frames = (double) state.iterations() * (double) framesPerIteration;
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}

/** Arguments: oversampled mode (0/1), programme peak in percent. */
void limiter (benchmark::State& state)
{
    const auto source = programme ((float) state.range (1) / 100.0f);
    velvet::LimiterEngine engine;
    engine.prepare (rate, 2, block);
    engine.setParameter (velvet::LimiterEngine::reconstruction, (int) state.range (0));
    engine.setParameter (velvet::LimiterEngine::ditherOff, 1);
    std::vector<float> work (2 * block);
    std::size_t position = 0;

    for (auto _ : state)
    {
        // Copying the block in costs about 1% of processing it.
        std::memcpy (work.data(), source.data() + 2 * position, work.size() * sizeof (float));
        engine.resetMeters();
        engine.process (work.data(), block);
        benchmark::DoNotOptimize (engine.minGain());
        benchmark::ClobberMemory();
        position = (position + block) % (programmeFrames - block);
    }
    setCounters (state, block);
}

/** Argument: 1 for the upsampler (512 in, 1024 out), 0 for the downsampler (1024 in, 512 out). */
void resampler (benchmark::State& state)
{
    const bool up = state.range (0) == 1;
    const auto source = programme (0.5f);
    velvet::ReconstructionResampler r;
    r.prepare (rate, up);
    const std::size_t inCount = up ? block : 2 * block;
    std::vector<float> out (r.outputCount (inCount));
    std::size_t position = 0;

    for (auto _ : state)
    {
        r.process (source.data() + position, inCount, out.data(), out.size());
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
        position = (position + inCount) % (source.size() - inCount);
    }
    const auto outputs = (double) state.iterations() * (double) out.size();
    state.counters["per_output"] = benchmark::Counter (outputs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// Peak 50%: the envelope stays below the default threshold (gain curve idle);
// peak 150%: the detector works on every frame (one power function per frame).
BENCHMARK (limiter)->ArgNames ({ "oversampled", "peak_percent" })->Args ({ 0, 50 })->Args ({ 0, 150 })->Args ({ 1, 50 })->Args ({ 1, 150 });
BENCHMARK (resampler)->ArgName ("up")->Arg (1)->Arg (0);

BENCHMARK_MAIN();
