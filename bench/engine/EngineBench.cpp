// Cost of the engine per second of 48 kHz stereo audio in 512-sample blocks,
// against a bare 4x oversampler round trip with the processor's settings.
// Prints the Google Benchmark table, then the costs, the ratios to the bare
// oversampler and the real-time factors.
#include "engine/NonFiniteScan.h"
#include "plugin/VelvetPress.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;

void fillSignal (juce::AudioBuffer<float>& buffer, int block)
{
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
        {
            const double t = (block * blockSize + i) / sampleRate;
            buffer.setSample (ch, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (100.0 + ch) * t)
                                              + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * t)));
        }
}

void setPlain (VelvetPress& p, const char* id, float value)
{
    auto* parameter = p.parameterTree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A few blocks of signal, cycled so the benchmark measures processing, not signal generation. */
struct SignalBank
{
    static constexpr int numBlocks = 16;
    std::vector<juce::AudioBuffer<float>> blocks;
    SignalBank()
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            blocks.emplace_back (channels, blockSize);
            fillSignal (blocks.back(), b);
        }
    }
};

/** The bare 4x oversampler round trip, set up as the processor sets up its own. */
struct BareOversampler
{
    SignalBank bank;
    juce::dsp::Oversampling<float> os { (size_t) channels, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true };
    juce::AudioBuffer<float> work { channels, blockSize };
    int b = 0;

    BareOversampler()
    {
        os.initProcessing ((size_t) blockSize);
        os.reset();
    }

    void runBlock()
    {
        juce::ScopedNoDenormals noDenormals;
        const auto& source = bank.blocks[(size_t) (b++ % SignalBank::numBlocks)];
        for (int ch = 0; ch < channels; ++ch)
            work.copyFrom (ch, 0, source, ch, 0, blockSize);
        juce::dsp::AudioBlock<float> block (work);
        auto up = os.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        os.processSamplesDown (block);
        benchmark::ClobberMemory();
    }
};

/** The whole processor with every section amount at `amount`. */
struct Processor
{
    SignalBank bank;
    VelvetPress p;
    juce::AudioBuffer<float> work { channels, blockSize };
    juce::MidiBuffer midi;
    int b = 0;

    Processor (float amount, bool limiterOn)
    {
        for (const auto& row : velvet::sectionTable)
            setPlain (p, row.amountId, amount);
        setPlain (p, velvet::ids::limiterEnabled, limiterOn ? 1.0f : 0.0f);
        p.prepareToPlay (sampleRate, blockSize);
    }

    void runBlock()
    {
        const auto& source = bank.blocks[(size_t) (b++ % SignalBank::numBlocks)];
        for (int ch = 0; ch < channels; ++ch)
            work.copyFrom (ch, 0, source, ch, 0, blockSize);
        p.processBlock (work, midi);
        benchmark::ClobberMemory();
    }
};

template <typename Case>
void timed (benchmark::State& state, Case& c)
{
    for (auto _ : state)
        c.runBlock();
}

void bareOversampler (benchmark::State& state)
{
    BareOversampler c;
    timed (state, c);
}

void processor (benchmark::State& state, float amount, bool limiterOn)
{
    Processor c (amount, limiterOn);
    timed (state, c);
}

/** The floor that the library tanh sets: with all five sections running, the
    chain calls tanh four times per oversampled sample and channel (Body once,
    Tape twice, Sheen once). */
void libraryTanhFloor (benchmark::State& state)
{
    std::vector<float> values ((size_t) (4 * blockSize)), results (values.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0.8f * (float) std::sin (0.013 * (double) i);

    for (auto _ : state)
    {
        for (int call = 0; call < 4 * channels; ++call)
        {
            for (size_t i = 0; i < values.size(); ++i)
                results[i] = std::tanh (values[i]);
            benchmark::DoNotOptimize (results.data());
            benchmark::ClobberMemory();
        }
    }
}

/** The check for infinite and NaN samples that the chain makes on every
    chunk it downsamples: both channels of one block. */
void nonFiniteScan (benchmark::State& state)
{
    SignalBank bank;
    int b = 0;

    for (auto _ : state)
    {
        const auto& block = bank.blocks[(size_t) (b++ % SignalBank::numBlocks)];
        bool found = false;
        for (int ch = 0; ch < channels; ++ch)
            found = found || velvet::containsNonFinite (block.getReadPointer (ch), blockSize);
        benchmark::DoNotOptimize (found);
    }
}

/** The blocks whose instructions callgrind counts: its --toggle-collect
    names this function, so set-up and warm-up stay out of the count. */
template <typename Case>
__attribute__ ((noinline)) void countedBlocks (Case& c, int blocks)
{
    for (int i = 0; i < blocks; ++i)
        c.runBlock();
}

constexpr int warmUpBlocks = 32;
constexpr int countBlocks = 256;

template <typename Case>
void runForCounting (Case& c)
{
    for (int i = 0; i < warmUpBlocks; ++i)
        c.runBlock();
    countedBlocks (c, countBlocks);
}

/** Runs one case for callgrind (the child side of --instruction-counts). */
int runCountedCase (const std::string& name)
{
    if (name == "a")
    {
        BareOversampler c;
        runForCounting (c);
    }
    else if (name == "c" || name == "d")
    {
        Processor c (name == "c" ? 0.5f : 1.0f, true);
        runForCounting (c);
    }
    else
    {
        std::fprintf (stderr, "unknown case %s\n", name.c_str());
        return 1;
    }
    return 0;
}

/** Instructions per block of one case, counted by callgrind running this
    program on itself; 0 when valgrind is missing or fails. */
double instructionsPerBlock (const char* caseName)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    const juce::StringArray command { "valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                      "--toggle-collect=*countedBlocks*", self, juce::String ("--count-case=") + caseName };
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return 0.0;

    const auto output = child.readAllProcessOutput();
    const auto line = juce::StringArray::fromLines (output).joinIntoString ("\n").fromFirstOccurrenceOf ("Collected :", false, false);
    const auto collected = line.upToFirstOccurrenceOf ("\n", false, false).trim().getLargeIntValue();
    return child.getExitCode() == 0 && collected > 0 ? (double) collected / countBlocks : 0.0;
}

void printInstructionCounts()
{
    std::printf ("\ninstructions per %d-sample block (valgrind --tool=callgrind, %d blocks after %d to warm up)\n",
                 blockSize, countBlocks, warmUpBlocks);
    const double a = instructionsPerBlock ("a");
    if (a <= 0.0)
    {
        std::printf ("valgrind not found or failed: no instruction counts\n");
        return;
    }
    std::printf ("%-28s %14s %10s\n", "case", "instructions", "x (a)");
    std::printf ("%-28s %14.0f %10.2f\n", "a_bare_oversampler", a, 1.0);
    for (const auto* name : { "c", "d" })
    {
        const double n = instructionsPerBlock (name);
        std::printf ("%-28s %14.0f %10.2f\n", *name == 'c' ? "c_amounts_0.5_limiter_on" : "d_amounts_1.0_limiter_on", n, n / a);
    }
}

/** Keeps the console table and remembers each case's fastest time per
    block over its repetitions: on a shared machine other processes only
    ever add time, so the fastest run is the closest to the case's own cost. */
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> secondsPerBlock, cpuSecondsPerBlock;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
            {
                keepFastest (secondsPerBlock, run.run_name.function_name, run.GetAdjustedRealTime() * 1e-9);
                keepFastest (cpuSecondsPerBlock, run.run_name.function_name, run.GetAdjustedCPUTime() * 1e-9);
            }
        ConsoleReporter::ReportRuns (runs);
    }

private:
    static void keepFastest (std::map<std::string, double>& times, const std::string& name, double seconds)
    {
        const auto it = times.find (name);
        if (it == times.end() || seconds < it->second)
            times[name] = seconds;
    }
};

constexpr int repetitions = 5;

/** Each case runs `repetitions` times; the table shows the statistics of
    those runs, the fastest among them. */
void repeated (benchmark::internal::Benchmark* b)
{
    b->Repetitions (repetitions)->DisplayAggregatesOnly (true)->ComputeStatistics ("min", [] (const std::vector<double>& v) {
        return *std::min_element (v.begin(), v.end());
    });
}
} // namespace

int main (int argc, char** argv)
{
    bool countInstructions = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind ("--count-case=", 0) == 0)
            return runCountedCase (arg.substr (13));
        if (arg == "--no-instruction-counts")
            countInstructions = false;
    }

    benchmark::RegisterBenchmark ("a_bare_oversampler", bareOversampler)->Unit (benchmark::kNanosecond)->Apply (repeated);
    benchmark::RegisterBenchmark ("b_processor_defaults", [] (benchmark::State& s) { processor (s, 0.0f, false); })->Unit (benchmark::kNanosecond)->Apply (repeated);
    benchmark::RegisterBenchmark ("c_amounts_0.5_limiter_on", [] (benchmark::State& s) { processor (s, 0.5f, true); })->Unit (benchmark::kNanosecond)->Apply (repeated);
    benchmark::RegisterBenchmark ("d_amounts_1.0_limiter_on", [] (benchmark::State& s) { processor (s, 1.0f, true); })->Unit (benchmark::kNanosecond)->Apply (repeated);

    benchmark::RegisterBenchmark ("e_library_tanh_only", libraryTanhFloor)->Unit (benchmark::kNanosecond)->Apply (repeated);
    benchmark::RegisterBenchmark ("f_non_finite_scan", nonFiniteScan)->Unit (benchmark::kNanosecond)->Apply (repeated);

    // The cases' repetitions run in a random order, so a slower spell of a
    // shared machine falls on all of them alike rather than on one case.
    std::vector<char*> args (argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert (args.begin() + 1, interleave.data());
    int numArgs = (int) args.size();
    benchmark::Initialize (&numArgs, args.data());
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    const auto find = [] (const std::map<std::string, double>& t, const char* name) { auto it = t.find (name); return it != t.end() ? it->second : 0.0; };
    const double blocksPerSecond = sampleRate / blockSize;
    const double a = find (reporter.secondsPerBlock, "a_bare_oversampler") * blocksPerSecond;
    const double aCpu = find (reporter.cpuSecondsPerBlock, "a_bare_oversampler") * blocksPerSecond;

    std::printf ("\n48 kHz stereo, %d-sample blocks: cost per second of audio, fastest of %d runs each (wall clock; CPU time beside it)\n",
                 blockSize, repetitions);
    std::printf ("%-28s %10s %8s %10s %8s %12s\n", "case", "ms / s", "x (a)", "CPU ms / s", "x (a)", "x real time");
    for (const char* name : { "a_bare_oversampler", "b_processor_defaults", "c_amounts_0.5_limiter_on", "d_amounts_1.0_limiter_on",
                              "e_library_tanh_only", "f_non_finite_scan" })
    {
        const double cost = find (reporter.secondsPerBlock, name) * blocksPerSecond;
        const double cpu = find (reporter.cpuSecondsPerBlock, name) * blocksPerSecond;
        if (cost <= 0.0)
            continue;
        std::printf ("%-28s %10.3f %8.2f %10.3f %8.2f %12.1f\n", name, cost * 1e3, a > 0.0 ? cost / a : 0.0,
                     cpu * 1e3, aCpu > 0.0 ? cpu / aCpu : 0.0, 1.0 / cost);
    }
    std::printf ("goal: (c)/(a) and (d)/(a) <= 3.0; (e) is what the library tanh alone would cost (c) and (d);\n"
                 "(f) is the part of (b), (c) and (d) spent checking each chunk for infinite and NaN samples\n");

    if (countInstructions)
        printInstructionCounts();
    return 0;
}
