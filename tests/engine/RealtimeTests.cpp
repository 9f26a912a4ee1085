// Real-time behaviour of processBlock: no heap allocation, no subnormals.
#include "EngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <cfloat>
#include <cstdlib>
#include <vector>
#include <limits>

using namespace velvet;
using namespace enginetest;
using namespace velvet::testing;

TEST (RealtimeSafety, TheAllocationCounterSeesEveryKindOfAllocation)
{
    // The check below is only as good as the counter: it must see the C
    // allocator and operator new, in the plain and the sanitizer build.
    static void* volatile escaped = nullptr; // keeps the compiler from leaving the malloc out
    ScopedAllocationCounter counter;
    escaped = std::malloc (64);
    auto* object = new std::vector<int> (100);
    std::free (escaped);
    delete object;
    EXPECT_EQ (counter.count(), 3u);
}

TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    // Sample rates x block sizes, with every parameter moving between blocks,
    // including a block longer than the prepared size, the limiter switching
    // and the recovery from NaN and infinite samples.
    const int preparedSize = 512;
    const int blockSizes[] = { 1, 17, 64, 512, 4096 };

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto p = preparedProcessor (rate, preparedSize);
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        int round = 0;

        for (int blockSize : blockSizes)
            for (int repeat = 0; repeat < 4; ++repeat, ++round)
            {
                const float t = (float) (round % 7) / 6.0f;
                setPlain (*p, ids::in, -6.0f + 18.0f * t);
                setPlain (*p, ids::out, -3.0f * t);
                for (const auto& row : sectionTable)
                    setPlain (*p, row.amountId, std::fmod (t + 0.17f * (float) row.slot, 1.0f));
                setPlain (*p, ids::bodyEnabled, round % 3 == 0 ? 0.0f : 1.0f);
                setPlain (*p, ids::limiterEnabled, round % 4 == 3 ? 0.0f : 1.0f);
                setPlain (*p, ids::limiterThreshold, -1.0f - 5.0f * t);
                setPlain (*p, ids::limiterRelease, 10.0f + 300.0f * t);

                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, blockSize);
                fillMusic (view, rate, 0.9f, round * 4096);

                // Now and then a bad sample, so that the chain clears its filters in this block.
                if (round % 3 == 1)
                    view.setSample (round % 2, blockSize / 2, round % 6 == 1 ? std::numeric_limits<float>::quiet_NaN()
                                                                             : -std::numeric_limits<float>::infinity());

                std::size_t count = 0;
                {
                    ScopedAllocationCounter counter;
                    p->processBlock (view, midi);
                    count = counter.count();
                }
                ASSERT_EQ (count, 0u) << "rate " << rate << ", block " << blockSize;
            }
    }
}

namespace
{
int* volatile escapedInt = nullptr;
void* volatile escapedRaw = nullptr;
}

TEST (RealtimeSafety, AllocationCounterSeesAllocations)
{
    ScopedAllocationCounter counter;
    escapedInt = new int (3);
    escapedRaw = std::malloc (16);
    std::vector<float> grown;
    grown.resize (100);
    const auto seen = counter.count();
    std::free (escapedRaw);
    delete escapedInt;
    EXPECT_EQ (seen, 3u);
}

TEST (RealtimeSafety, NoSubnormalsWhenALoudSignalFallsToSilence)
{
    for (bool limiterOn : { false, true })
    {
        auto p = preparedProcessor (44100.0, 512);
        for (const auto& row : sectionTable)
            setPlain (*p, row.amountId, 0.8f);
        setPlain (*p, ids::limiterEnabled, limiterOn ? 1.0f : 0.0f);
        runMusic (*p, 2, 44100, 512, 44100.0, 1.0f);

        juce::AudioBuffer<float> silence (2, 512);
        for (int block = 0; block < 400; ++block) // about 4.6 s of decay
        {
            silence.clear();
            process (*p, silence);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const float v = std::abs (silence.getSample (ch, i));
                    ASSERT_TRUE (v == 0.0f || v >= FLT_MIN) << "subnormal " << v << " in block " << block << (limiterOn ? " (limiter on)" : "");
                }
        }
    }
}
