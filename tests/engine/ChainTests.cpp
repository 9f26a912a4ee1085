// The block driver and the oversampled chain: neutral path, chunking, ramps,
// switches, output compensation, lifecycle and latency.
#include "EngineTestSupport.h"
#include "engine/MasteringEngine.h"
#include "engine/SignalChain.h"

using namespace velvet;
using namespace enginetest;

namespace
{
std::unique_ptr<juce::dsp::Oversampling<float>> bareOversampler (int channels, int maxBlock)
{
    auto os = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) channels, 2,
                                                                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    os->initProcessing ((size_t) maxBlock);
    os->reset();
    return os;
}

Controls::Chain neutral() { return { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }; }

/** Runs `hostSamples` of a steady value through the chain in chunks of up to maxBlock. */
void runSteady (SignalChain& chain, int hostSamples, int maxBlock, float value = 0.1f)
{
    juce::AudioBuffer<float> chunk (2, maxBlock);
    for (int done = 0; done < hostSamples;)
    {
        const int length = juce::jmin (maxBlock, hostSamples - done);
        juce::AudioBuffer<float> view (chunk.getArrayOfWritePointers(), 2, 0, length);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (view.getWritePointer (ch), value, length);
        chain.process (view);
        done += length;
    }
}
} // namespace

TEST (BlockDriver, NeutralSettingsEqualABareOversamplerRoundTrip)
{
    // The chain at exactly 0 dB with every amount 0 is the oversampler's round
    // trip to the bit. Through the processor the stored default gains are
    // 1.9e-6 dB (the parameter step grid in float), a gain of 1 + 2.2e-7.
    struct Case { double rate; int maxBlock; int hostBlock; };
    for (auto c : { Case { 44100.0, 512, 512 }, Case { 48000.0, 64, 200 }, Case { 96000.0, 1000, 17 } })
    {
        auto processor = preparedProcessor (c.rate, c.maxBlock);
        const int total = 3000;
        const auto output = runMusic (*processor, 2, total, c.hostBlock, c.rate, 0.8f);

        // The processor works under flush-to-zero, so the references do too.
        juce::ScopedNoDenormals noDenormals;
        SignalChain chain;
        chain.prepare (c.rate, c.maxBlock, 2, neutral());
        auto chainOutput = musicBuffer (2, total, c.rate, 0.8f);
        auto expected = chainOutput;
        auto os = bareOversampler (2, c.maxBlock);

        // The same signal cut into the same chunks as the driver cuts it.
        for (int start = 0; start < total; start += c.hostBlock)
        {
            const int block = juce::jmin (c.hostBlock, total - start);
            for (int offset = 0; offset < block; offset += c.maxBlock)
            {
                const int length = juce::jmin (c.maxBlock, block - offset);
                juce::dsp::AudioBlock<float> chunk (expected.getArrayOfWritePointers(), 2, (size_t) (start + offset), (size_t) length);
                os->processSamplesUp (chunk);
                os->processSamplesDown (chunk);
                juce::AudioBuffer<float> view (chainOutput.getArrayOfWritePointers(), 2, start + offset, length);
                chain.process (view);
            }
        }

        EXPECT_TRUE (bitIdentical (chainOutput, expected)) << "rate " << c.rate << ", block " << c.hostBlock;

        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                worst = std::max (worst, std::abs (output.getSample (ch, i) - expected.getSample (ch, i)));
        EXPECT_LT (worst, 1e-6f) << "rate " << c.rate << ", block " << c.hostBlock;
        EXPECT_GT (peakOf (output), 0.5f);
    }
}

TEST (BlockDriver, LongBlocksAreCutIntoPreparedChunks)
{
    // One block of 2 x max + 1 must behave exactly like blocks of max, max and 1,
    // including the limiter's meter, which describes the last chunk only.
    const int maxBlock = 256;
    auto whole = preparedProcessor (48000.0, maxBlock);
    auto split = preparedProcessor (48000.0, maxBlock);
    for (auto* p : { whole.get(), split.get() })
    {
        setPlain (*p, ids::in, 12.0f);
        setPlain (*p, ids::weight, 0.6f);
        setPlain (*p, ids::punch, 0.8f);
        setPlain (*p, ids::limiterEnabled, 1.0f);
    }

    const int total = 2 * maxBlock + 1;
    auto a = musicBuffer (2, total, 48000.0, 0.9f);
    auto b = a;
    process (*whole, a);

    for (auto [start, length] : { std::pair { 0, maxBlock }, std::pair { maxBlock, maxBlock }, std::pair { 2 * maxBlock, 1 } })
    {
        juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, start, length);
        process (*split, view);
    }

    EXPECT_TRUE (bitIdentical (a, b));
    EXPECT_EQ (whole->getGainReduction().load(), split->getGainReduction().load());
    EXPECT_GT (whole->getGainReduction().load(), 0.0f);
}

TEST (BlockDriver, ValuesSetBeforeTheFirstBlockStartWithoutARamp)
{
    // A host may set values (or restore a session) after preparing and before
    // the first block, as the LV2 wrapper does: the audio must start at those
    // values, exactly as if they had been set before the preparation.
    auto setBefore = std::make_unique<VelvetPress>();
    auto setAfter = std::make_unique<VelvetPress>();
    const auto applySettings = [] (VelvetPress& p)
    {
        setPlain (p, ids::in, 12.0f);
        setPlain (p, ids::heat, 0.7f);
        setPlain (p, ids::limiterEnabled, 1.0f);
    };
    applySettings (*setBefore);
    setBefore->prepareToPlay (48000.0, 256);
    setAfter->prepareToPlay (48000.0, 256);
    applySettings (*setAfter);
    EXPECT_TRUE (bitIdentical (runMusic (*setBefore, 2, 2048, 256, 48000.0, 0.5f),
                               runMusic (*setAfter, 2, 2048, 256, 48000.0, 0.5f)));

    // Once audio runs, a change glides: 256 samples into a 25 ms ramp towards
    // +12 dB, the level has risen by about 2.6 dB, not 12.
    auto changed = preparedProcessor (48000.0, 256);
    auto unchanged = preparedProcessor (48000.0, 256);
    float peaks[2] {};
    for (auto* p : { changed.get(), unchanged.get() })
    {
        auto first = musicBuffer (2, 256, 48000.0, 0.25f);
        process (*p, first);
        if (p == changed.get())
            setPlain (*p, ids::in, 12.0f);
        auto second = musicBuffer (2, 256, 48000.0, 0.25f, 256);
        process (*p, second);
        peaks[p == changed.get() ? 0 : 1] = peakOf (second);
    }
    EXPECT_GT (peaks[0] / peaks[1], 1.1f);
    EXPECT_LT (peaks[0] / peaks[1], 1.6f);
}

TEST (BlockDriver, PassesAudioThroughWhenNotPrepared)
{
    VelvetPress fresh;
    setPlain (fresh, ids::in, 12.0f);
    setPlain (fresh, ids::limiterEnabled, 1.0f);
    auto buffer = musicBuffer (2, 300, 44100.0, 0.9f);
    const auto original = buffer;
    process (fresh, buffer);
    EXPECT_TRUE (bitIdentical (buffer, original)) << "before prepareToPlay";

    fresh.prepareToPlay (44100.0, 128);
    process (fresh, buffer);
    EXPECT_FALSE (bitIdentical (buffer, original));

    fresh.releaseResources();
    buffer = original;
    process (fresh, buffer);
    EXPECT_TRUE (bitIdentical (buffer, original)) << "after releaseResources";

    fresh.prepareToPlay (44100.0, 128);
    buffer = original;
    process (fresh, buffer);
    const float reduction = fresh.getGainReduction().load();
    EXPECT_GT (reduction, 0.0f);
    juce::AudioBuffer<float> empty (2, 0);
    process (fresh, empty); // a block of 0 samples does nothing at all
    EXPECT_EQ (fresh.getGainReduction().load(), reduction);
}

TEST (BlockDriver, ReportsTheOversamplerLatency)
{
    VelvetPress processor;
    for (double rate : { 44100.0, 48000.0, 96000.0, 44100.0 })
    {
        processor.prepareToPlay (rate, 512);
        const int expected = juce::roundToInt (bareOversampler (2, 512)->getLatencyInSamples());
        EXPECT_GT (expected, 0);
        EXPECT_EQ (processor.getLatencySamples(), expected) << "rate " << rate;
    }

    // A delayed impulse: the neutral chain's energy centre sits at the reported latency.
    auto neutralProcessor = preparedProcessor (48000.0, 512);
    juce::AudioBuffer<float> impulse (2, 512);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);
    process (*neutralProcessor, impulse);
    int peakIndex = 0;
    for (int i = 1; i < 512; ++i)
        if (std::abs (impulse.getSample (0, i)) > std::abs (impulse.getSample (0, peakIndex)))
            peakIndex = i;
    EXPECT_NEAR (peakIndex, neutralProcessor->getLatencySamples(), 2);
}

TEST (BlockDriver, HandsTheEngineItsParametersAsPlainControls)
{
    // The processor against the engine driven by hand with the values its
    // parameters hold: same slot order, a switched-off section at amount 0,
    // the limiter's switch, threshold and release.
    struct Case { const char* name; float amount; bool sectionsOn, limiterOn; float thresholdDb, release; };
    for (auto c : { Case { "defaults", 0.0f, true, false, -2.0f, 100.0f },
                    Case { "sections and limiter on", 0.6f, true, true, -6.5f, 40.0f },
                    Case { "sections switched off", 0.6f, false, true, -1.0f, 500.0f } })
    {
        auto processor = std::make_unique<VelvetPress>();
        setPlain (*processor, ids::in, 2.0f);
        setPlain (*processor, ids::out, -1.5f);
        for (const auto& row : sectionTable)
        {
            setPlain (*processor, row.amountId, c.amount * (float) row.slot / 5.0f);
            setPlain (*processor, row.enabledId, c.sectionsOn ? 1.0f : 0.0f);
        }
        setPlain (*processor, ids::limiterEnabled, c.limiterOn ? 1.0f : 0.0f);
        setPlain (*processor, ids::limiterThreshold, c.thresholdDb);
        setPlain (*processor, ids::limiterRelease, c.release);
        processor->prepareToPlay (48000.0, 256);

        const auto stored = [&processor] (const char* id) { return processor->parameterTree.getRawParameterValue (id)->load(); };
        Controls controls;
        for (int slot = 0; slot < numSlots; ++slot)
            controls.chain[(size_t) slot] = stored (slotParameters[(size_t) slot].id);
        if (! c.sectionsOn)
            for (int slot = bodySlot; slot <= attackSlot; ++slot)
                controls.chain[(size_t) slot] = 0.0f;
        controls.limiterOn = c.limiterOn;
        controls.limiterThresholdDb = stored (ids::limiterThreshold);
        controls.limiterRelease = stored (ids::limiterRelease);

        const int total = 4096, hostBlock = 1000;
        const auto output = runMusic (*processor, 2, total, hostBlock, 48000.0, 0.9f);

        juce::ScopedNoDenormals noDenormals;
        MasteringEngine engine;
        engine.prepare (48000.0, 256, 2, controls);
        auto expected = musicBuffer (2, total, 48000.0, 0.9f);
        float deepestReduction = 0.0f; // what the processor holds for a panel that never looked
        for (int start = 0; start < total; start += hostBlock)
        {
            juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, juce::jmin (hostBlock, total - start));
            deepestReduction = std::max (deepestReduction, engine.process (block, controls));
        }

        EXPECT_TRUE (bitIdentical (output, expected)) << c.name;
        EXPECT_EQ (processor->getGainReduction().load(), deepestReduction) << c.name;
        EXPECT_EQ (processor->getLatencySamples(), engine.latencySamples()) << c.name;
    }
}

TEST (SignalChain, ControlsGlideOver25Milliseconds)
{
    SignalChain chain;
    chain.prepare (48000.0, 512, 2, neutral());

    auto targets = neutral();
    targets[0] = 6.0f;
    chain.setTargets (targets);
    runSteady (chain, 1, 512);
    EXPECT_NEAR (chain.smoothedValue (0), 4.0f * 6.0f / 4800.0f, 1e-6f);

    // 1200 host samples = 4800 oversampled samples = 25 ms.
    runSteady (chain, 1198, 512);
    EXPECT_LT (chain.smoothedValue (0), 6.0f);
    runSteady (chain, 1, 512);
    EXPECT_EQ (chain.smoothedValue (0), 6.0f);

    // A change during a ramp restarts a full ramp from where the value stands.
    targets[0] = 0.0f;
    chain.setTargets (targets);
    runSteady (chain, 600, 512);
    const float halfway = chain.smoothedValue (0);
    EXPECT_NEAR (halfway, 3.0f, 1e-3f);
    targets[0] = -6.0f;
    chain.setTargets (targets);
    runSteady (chain, 1, 512);
    EXPECT_NEAR (chain.smoothedValue (0), halfway - 4.0f * (halfway + 6.0f) / 4800.0f, 1e-5f);
    runSteady (chain, 1198, 512);
    EXPECT_GT (chain.smoothedValue (0), -6.0f);
    runSteady (chain, 1, 512);
    EXPECT_EQ (chain.smoothedValue (0), -6.0f);

    // Setting the same target again starts nothing.
    chain.setTargets (targets);
    runSteady (chain, 1, 512);
    EXPECT_EQ (chain.smoothedValue (0), -6.0f);
}

TEST (SignalChain, SwitchedOffSectionRampsToZeroThenFreezes)
{
    SignalChain chain;
    auto on = neutral();
    on[1] = 0.7f; // Body
    on[2] = 0.6f; // Density
    on[5] = 0.8f; // Attack
    chain.prepare (48000.0, 480, 2, on);
    runSteady (chain, 2000, 480, 0.3f);
    const float attackBefore = chain.attack (0).slowEnvelope();
    EXPECT_GT (attackBefore, 0.0f);

    auto off = on;
    off[5] = 0.0f; // the switch acts through the amount
    chain.setTargets (off);
    runSteady (chain, 1199, 480, 0.3f);
    EXPECT_GT (chain.smoothedValue (5), 0.0f);
    runSteady (chain, 1, 480, 0.3f);
    EXPECT_EQ (chain.smoothedValue (5), 0.0f);

    const float fast = chain.attack (0).fastEnvelope(), slow = chain.attack (0).slowEnvelope(), level = chain.attack (0).averageLevel();
    const float body = chain.body (0).lowpassState();
    runSteady (chain, 3000, 480, 0.7f);
    EXPECT_EQ (chain.attack (0).fastEnvelope(), fast);
    EXPECT_EQ (chain.attack (0).slowEnvelope(), slow);
    EXPECT_EQ (chain.attack (0).averageLevel(), level);
    EXPECT_NE (chain.body (0).lowpassState(), body) << "sections still on keep running";

    // Switched on again, Attack resumes from its frozen envelopes.
    chain.setTargets (on);
    runSteady (chain, 1, 480, 0.7f);
    EXPECT_GT (chain.attack (0).slowEnvelope(), slow);
}

TEST (SignalChain, AttackCompensatesTheOutputGain)
{
    // On a steady quiet signal Attack's own gain settles near 1 + 0.016 P (the
    // float envelopes stop a hair apart, so it is worked out from them); the
    // rest of the level change is the output compensation -2.7 P + 1.55 E dB.
    float sectionGain = 1.0f;
    const auto settled = [&sectionGain] (float attack)
    {
        SignalChain chain;
        auto values = neutral();
        values[5] = attack;
        chain.prepare (48000.0, 512, 2, values);
        juce::AudioBuffer<float> chunk (2, 512);
        for (int i = 0; i < 200; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (chunk.getWritePointer (ch), 0.1f, 512);
            chain.process (chunk);
        }
        const auto& env = chain.attack (0);
        const float ratio = juce::jlimit (0.0f, 1.2f, (env.fastEnvelope() - env.slowEnvelope()) / (env.slowEnvelope() + 0.04f));
        sectionGain = attack > 0.0f ? AttackSection::gain (AttackSection::constantsFor (attack), ratio, env.averageLevel(), env.averageLevel()) : 1.0f;
        return chunk.getSample (0, 511);
    };

    const float reference = settled (0.0f);
    struct Case { float amount, compensationDb; };
    for (auto c : { Case { 1.0f, -1.15f }, Case { 0.5f, -1.35f + 1.55f * (0.1f / 0.35f) } })
    {
        const float output = settled (c.amount);
        EXPECT_NEAR (sectionGain, 1.0f + 0.016f * c.amount, 1e-3f);
        const float measuredDb = juce::Decibels::gainToDecibels (output / reference / sectionGain);
        EXPECT_NEAR (measuredDb, c.compensationDb, 1e-3f) << "amount " << c.amount;
    }
    EXPECT_NEAR (-1.35f + 1.55f * (0.1f / 0.35f), -0.907f, 1e-3f);
}

TEST (SignalChain, MonoAndStereoRunTheSameArithmetic)
{
    // Stereo runs both channels interleaved; mono runs one. Channel 0 must agree to the bit.
    const Controls::Chain stereoValues { 3.0f, 0.4f, 0.8f, 0.6f, 0.7f, 0.9f, -2.0f };
    SignalChain mono, stereo;
    mono.prepare (44100.0, 256, 1, stereoValues);
    stereo.prepare (44100.0, 256, 2, stereoValues);

    auto monoBuffer = musicBuffer (1, 256, 44100.0, 0.7f);
    auto stereoBuffer = musicBuffer (2, 256, 44100.0, 0.7f);
    mono.process (monoBuffer);
    stereo.process (stereoBuffer);
    EXPECT_EQ (0, std::memcmp (monoBuffer.getReadPointer (0), stereoBuffer.getReadPointer (0), sizeof (float) * 256));
}
