// processBlock inside RealtimeSanitizer's real-time region: any allocation,
// lock or system call there reports "Real-time violation" and ends the
// program with a failure.
#include "../engine/EngineTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

extern "C" void __rtsan_init();
extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();

using namespace velvet;
using namespace enginetest;

namespace
{
/** While alive, this thread is the audio thread as far as the sanitizer is concerned. */
struct RealtimeRegion
{
    RealtimeRegion() { __rtsan_realtime_enter(); }
    ~RealtimeRegion() { __rtsan_realtime_exit(); }
};

const bool sanitizerStarted = [] { __rtsan_init(); return true; }();

const float badSamples[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e30f, 1.0e-40f };

// What a host's audio thread does with automation: the new normalised value,
// without the listener notification that belongs to the message thread.
void automate (VelvetPress& p, const char* id, float plainValue)
{
    auto* parameter = p.parameterTree.getParameter (id);
    parameter->setValue (parameter->convertTo0to1 (plainValue));
}

void automateEverything (VelvetPress& p, int round)
{
    const float t = (float) (round % 7) / 6.0f;
    automate (p, ids::in, -6.0f + 18.0f * t);
    automate (p, ids::out, -3.0f * t);
    for (const auto& row : sectionTable)
    {
        automate (p, row.amountId, std::fmod (t + 0.17f * (float) row.slot, 1.0f));
        automate (p, row.enabledId, (round + row.slot) % 3 == 0 ? 0.0f : 1.0f);
    }
    automate (p, ids::limiterEnabled, round % 4 == 3 ? 0.0f : 1.0f);
    automate (p, ids::limiterThreshold, -1.0f - 5.0f * t);
    automate (p, ids::limiterRelease, 10.0f + 300.0f * t);
}
std::vector<float>* volatile escaped = nullptr;

void allocateOnTheAudioThread()
{
    RealtimeRegion audioThread;
    auto* grown = new std::vector<float>();
    grown->push_back (1.0f);
    escaped = grown;
}
} // namespace

TEST (RealtimeSanitizer, ProcessBlockMakesNoUnsafeCallAtAnyRateOrBlockSize)
{
    ASSERT_TRUE (sanitizerStarted);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int preparedSize : { 1, 17, 64, 512 })
        {
            SCOPED_TRACE (testing::Message() << "rate " << rate << ", prepared " << preparedSize);
            auto p = preparedProcessor (rate, preparedSize);
            auto& record = p->getAnalysisRecord();

            // The prepared size, and a block of 4096 above it that the driver cuts up.
            for (int blockSize : { preparedSize, 4096 })
                for (int round = 0; round < 12; ++round)
                {
                    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, blockSize);
                    fillMusic (view, rate, 0.9f, round * blockSize);
                    if (round % 3 == 1)
                        view.setSample (round % 2, blockSize / 2, badSamples[(size_t) round % std::size (badSamples)]);

                    // The editor shows and hides between blocks, as it does from the message thread.
                    record.editorVisible.store (round % 4 < 2 ? 1 : 0, std::memory_order_relaxed);

                    RealtimeRegion audioThread;
                    automateEverything (*p, round);
                    p->processBlock (view, midi);
                }
        }
}

TEST (RealtimeSanitizer, AnAllocationInTheRegionFailsTheProgram)
{
    ASSERT_TRUE (sanitizerStarted);
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (allocateOnTheAudioThread(), testing::ExitedWithCode (1), "Real-time violation");
}
