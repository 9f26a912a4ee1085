// The limiter stage: switch, slot writes, non-finite audio, the ceiling and
// refused preparations.
#include "EngineTestSupport.h"
#include "engine/LimiterStage.h"
#include "dsp/HeldPeak.h"

using namespace velvet;
using namespace enginetest;

namespace
{
/** A processor with a hot signal: +24 dB into the chain, every section at 1. */
std::unique_ptr<VelvetPress> hotProcessor (double rate, int block, bool limiterOn)
{
    // The settings follow the preparation but precede the first block, so the audio starts at them
    // without a ramp.
    auto p = preparedProcessor (rate, block);
    setPlain (*p, ids::in, 24.0f);
    for (const auto& row : sectionTable)
        setPlain (*p, row.amountId, 1.0f);
    setPlain (*p, ids::limiterEnabled, limiterOn ? 1.0f : 0.0f);
    return p;
}

// Needed beside peakOf, which passes over NaN: a buffer full of NaN would have a peak of 0 and
// meet any ceiling.
bool hasNonFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return true;
    return false;
}
} // namespace

// Runs one processor through off, on and off again. The signal is hot throughout, so a reading of
// 0 comes from the switch and not from a quiet input.
TEST (LimiterStage, GainReductionIsZeroWhileOffAndFollowsTheEngineWhenOn)
{
    auto p = hotProcessor (48000.0, 512, false);
    runMusic (*p, 2, 4096, 512, 48000.0, 0.5f);
    EXPECT_EQ (p->getGainReduction().load(), 0.0f);

    setPlain (*p, ids::limiterEnabled, 1.0f);
    runMusic (*p, 2, 512, 512, 48000.0, 0.5f);
    const float reduction = p->getGainReduction().load();
    EXPECT_GT (reduction, 0.0f);
    EXPECT_LT (reduction, 1.0f);

    setPlain (*p, ids::limiterEnabled, 0.0f);
    // A single block of one sample is enough: switching off must show in the very next block, with
    // no fade of the meter.
    runMusic (*p, 2, 1, 512, 48000.0, 0.5f);
    EXPECT_EQ (p->getGainReduction().load(), 0.0f);
}

TEST (LimiterStage, OutputNeverExceedsFullScaleWhenOn)
{
    struct Case { double rate; int maxBlock; int hostBlock; };
    // The second case also makes the driver cut host blocks: 333 samples at a maximum of 64 become
    // five chunks of 64 and one of 13.
    for (auto c : { Case { 44100.0, 512, 512 }, Case { 96000.0, 64, 333 }, Case { 192000.0, 1024, 1024 } })
    {
        auto p = hotProcessor (c.rate, c.maxBlock, true);
        const auto out = runMusic (*p, 2, 20000, c.hostBlock, c.rate, 1.0f);
        EXPECT_LE (peakOf (out), 1.0f) << "rate " << c.rate;

        // The same run without the limiter has to pass 1.5; otherwise the ceiling above could hold
        // simply because the signal was low.
        auto unlimited = hotProcessor (c.rate, c.maxBlock, false);
        EXPECT_GT (peakOf (runMusic (*unlimited, 2, 20000, c.hostBlock, c.rate, 1.0f)), 1.5f) << "the test drives the chain hard";
    }
}

TEST (LimiterStage, NonFiniteAudioLeavesAsSilenceOnlyWhileOn)
{
    for (bool limiterOn : { true, false })
    {
        auto p = hotProcessor (44100.0, 256, limiterOn);
        runMusic (*p, 2, 1024, 256, 44100.0, 0.5f);

        auto block = musicBuffer (2, 256, 44100.0, 0.5f);
        block.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        block.setSample (1, 20, std::numeric_limits<float>::infinity());
        EXPECT_NO_THROW (process (*p, block));
        // A clean block follows because the oversampler delays the audio, so a bad sample may
        // still affect output after its own block. With the limiter off, it is enough that either
        // block shows it.
        auto next = musicBuffer (2, 256, 44100.0, 0.5f);
        process (*p, next);

        if (limiterOn)
        {
            EXPECT_FALSE (hasNonFinite (block));
            EXPECT_FALSE (hasNonFinite (next));
            EXPECT_LE (peakOf (block), 1.0f);
        }
        else
        {
            EXPECT_TRUE (hasNonFinite (block) || hasNonFinite (next)) << "with the limiter off NaN passes";
        }
    }
}

TEST (LimiterStage, WritesASlotOnlyWhenItsRoundedValueChanges)
{
    LimiterStage stage;
    stage.prepare (44100.0, 2, 64);
    ASSERT_TRUE (stage.isAvailable());
    juce::AudioBuffer<float> chunk (2, 64);
    chunk.clear();
    Controls controls; // the parameters' defaults: off, -2 dB, 100

    // The order matters: control() hands over the settings, the dirty flag then tells whether that
    // wrote a slot, and process() clears the flag so that the next run starts from a known state.
    const auto chunkRun = [&]
    {
        stage.control (controls);
        const bool wrote = stage.engine().coefficientsAreDirty();
        stage.process (chunk); // recomputes and clears the dirty flag
        return wrote;
    };

    // Threshold changed while off: nothing reaches the engine until it is on.
    controls.limiterThresholdDb = -6.0f;
    chunkRun();
    // The slot holds hundredths of a dB, so -200 is still the default -2 dB and the -6 dB set
    // above has not arrived.
    EXPECT_EQ (stage.engine().getParameter (LimiterEngine::threshold), -200);

    controls.limiterOn = true;
    EXPECT_TRUE (chunkRun());
    EXPECT_EQ (stage.engine().getParameter (LimiterEngine::threshold), -600);
    EXPECT_FALSE (chunkRun()) << "nothing changed, nothing written";

    // Going back to -2 dB first sets the slot to -200, so the next change is a single step: -2.01
    // dB rounds to -201.
    controls.limiterThresholdDb = -2.0f;
    chunkRun();
    controls.limiterThresholdDb = -2.01f;
    EXPECT_TRUE (chunkRun());
    EXPECT_EQ (stage.engine().getParameter (LimiterEngine::threshold), -201);
    EXPECT_FALSE (chunkRun());

    // The release slot counts in whole units, so 250.4 is stored as 250.
    controls.limiterRelease = 250.4f;
    EXPECT_TRUE (chunkRun());
    EXPECT_EQ (stage.engine().getParameter (LimiterEngine::release), 250);
    EXPECT_FALSE (chunkRun());

    // Neither slot has a counterpart in the settings changed above; both must still hold these
    // values after all the writes.
    EXPECT_EQ (stage.engine().getParameter (LimiterEngine::reconstruction), 0);
    EXPECT_EQ (stage.engine().getParameter (LimiterEngine::ditherOff), 1);
}

TEST (LimiterStage, RefusedPreparationKeepsTheLimiterOutOfTheChain)
{
    struct Case { double rate; int channels; int maxBlock; };
    // One case for each reason to refuse: rate too low, rate too high, three channels, an empty
    // block, and a NaN rate. NaN makes every ordered comparison false, so a plain test for too low
    // or too high would let it through.
    for (auto c : { Case { 4000.0, 2, 512 }, Case { 768000.0, 2, 512 }, Case { 48000.0, 3, 512 }, Case { 48000.0, 2, 0 },
                    Case { std::numeric_limits<double>::quiet_NaN(), 2, 512 } })
    {
        LimiterStage stage;
        EXPECT_NO_THROW (stage.prepare (c.rate, c.channels, c.maxBlock)) << "rate " << c.rate;
        EXPECT_FALSE (stage.isAvailable()) << "rate " << c.rate << ", channels " << c.channels << ", block " << c.maxBlock;
    }

    // Through the processor: the chain runs, the limiter stays out, until a rate it accepts.
    auto p = hotProcessor (48000.0, 512, true);
    // The limiter's switch stays on in this loop, so a peak above 1.5 and a meter at 0 show that
    // the refused preparation alone keeps it out.
    for (double refused : { 4000.0, 768000.0 })
    {
        EXPECT_NO_THROW (p->prepareToPlay (refused, 512)) << "rate " << refused;
        const auto out = runMusic (*p, 2, 8192, 512, refused, 1.0f);
        EXPECT_GT (peakOf (out), 1.5f) << "rate " << refused << ": chain processed, limiter out";
        EXPECT_EQ (p->getGainReduction().load(), 0.0f);
        EXPECT_FALSE (hasNonFinite (out));
    }

    // A refusal must not stick: the same processor, with its settings untouched, limits again
    // after this preparation.
    p->prepareToPlay (48000.0, 512);
    const auto out = runMusic (*p, 2, 8192, 512, 48000.0, 1.0f);
    EXPECT_LE (peakOf (out), 1.0f);
    EXPECT_GT (p->getGainReduction().load(), 0.0f);
}

// Two equal processors get the same audio. The meter of p is read once at the end, that of twin
// after every chunk, so the largest of twin's readings is what p must have held.
TEST (LimiterStage, TheMeterSeesTheDeepestChunkSinceItsLastLook)
{
    // One 60 Hz editor tick at 48 kHz spans 800 samples: many small chunks.
    // A burst in one of them must reach the meter even though later chunks
    // reduce less.
    for (int block : { 64, 128 })
    {
        auto p = preparedProcessor (48000.0, block);
        setPlain (*p, ids::in, 12.0f);
        setPlain (*p, ids::limiterEnabled, 1.0f);
        auto twin = preparedProcessor (48000.0, block);
        setPlain (*twin, ids::in, 12.0f);
        setPlain (*twin, ids::limiterEnabled, 1.0f);

        // Rounds up so that the chunks cover the whole tick: 13 chunks of 64 make 832 samples, 7
        // chunks of 128 make 896.
        const int chunks = (800 + block - 1) / block;
        float deepestChunk = 0.0f, lastChunk = 0.0f;

        for (int c = 0; c < chunks; ++c)
        {
            // Only the third chunk is loud. The others reach about 0.04 after the +12 dB, far
            // below the default threshold of -2 dB, so any reduction after the burst is what
            // remains while the limiter releases.
            auto buffer = musicBuffer (2, block, 48000.0, c == 2 ? 1.0f : 0.01f, c * block);
            auto copy = buffer;
            process (*p, buffer);
            process (*twin, copy);
            lastChunk = takeHeld (twin->getGainReduction(), 0.0f); // a reader after every chunk
            deepestChunk = std::max (deepestChunk, lastChunk);
        }

        const float tick = takeHeld (p->getGainReduction(), 0.0f);
        EXPECT_GT (deepestChunk, 0.3f) << "block " << block;
        EXPECT_GT (deepestChunk, lastChunk) << "block " << block << ": the burst must not be the last chunk";
        // Exact equality is fair, as both processors do the same arithmetic on the same input and
        // only the reading differs.
        EXPECT_EQ (tick, deepestChunk) << "block " << block;

        // A tick with no chunk in between keeps what it showed; a chunk with
        // the limiter off publishes 0.
        EXPECT_EQ (takeHeld (p->getGainReduction(), tick), tick);
        setPlain (*p, ids::limiterEnabled, 0.0f);
        // The input is at full level, so the 0 expected next cannot come from a signal too quiet
        // to be limited.
        runMusic (*p, 2, block, block, 48000.0, 1.0f);
        EXPECT_EQ (takeHeld (p->getGainReduction(), tick), 0.0f);
    }
}
