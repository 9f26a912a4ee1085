// The desk's audio callback inside RealtimeSanitizer's real-time region: a
// track at the device's rate and at another, Compare, seeks, loops and the
// live input. Any allocation, lock or system call ends the program with a
// failure.
#include "DeskTestSupport.h"

extern "C" void __rtsan_init();
extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();

using namespace velvet::desk;
using namespace velvet::desk::test;

namespace
{
const bool sanitizerStarted = [] { __rtsan_init(); return true; }();

void callbacks (DeskPlayer& player, int count, int blockSize, const std::function<void (int)>& between = {})
{
    juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
    in.clear();

    for (int i = 0; i < count; ++i)
    {
        if (between)
            between (i);

        __rtsan_realtime_enter();
        player.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, blockSize, {});
        __rtsan_realtime_exit();
    }
}
} // namespace

class DeskRealtime : public ScratchTest {};

TEST_F (DeskRealtime, TheCallbackMakesNoUnsafeCall)
{
    ASSERT_TRUE (sanitizerStarted);

    struct Case { double fileRate, deviceRate; int blockSize; };
    for (auto c : { Case { 48000.0, 48000.0, 480 }, Case { 44100.0, 48000.0, 256 }, Case { 96000.0, 44100.0, 1024 } })
    {
        SCOPED_TRACE (juce::String (c.fileRate) + " Hz file on a " + juce::String (c.deviceRate) + " Hz device");
        const auto input = file ("in.wav");
        writeWav (input, c.fileRate, 2, (int) c.fileRate, [&] (int ch, int i) { return programme (ch, i, c.fileRate, 0.5f); });
        auto processor = makeProcessor ({ { "weight", 0.5f }, { "limiter_enabled", 1.0f }, { "limiter_threshold", -6.0f } });
        DeskPlayer player (*processor);
        player.setDeviceFormat (c.deviceRate, c.blockSize, 2, 2);
        const std::atomic<bool> never { false };
        player.swapTrack (loadTrack (input, never));
        player.setLooping (true);
        player.setPlaying (true);

        // Message-thread requests land between callbacks, as they would.
        callbacks (player, 400, c.blockSize, [&] (int i)
        {
            if (i % 50 == 10) player.setComparing (! player.isComparing());
            if (i % 70 == 20) player.seek (i * 100);
            if (i == 300) player.setPlaying (false);
            if (i == 320) player.setPlaying (true);
        });
    }

    // Live input, muted and not.
    auto processor = makeProcessor();
    DeskPlayer player (*processor);
    player.setDeviceFormat (48000.0, 128, 2, 2);
    callbacks (player, 100, 128, [&] (int i) { player.setInputMuted (i % 2 == 0); });
}
