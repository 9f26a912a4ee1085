// Arbitrary bytes as the state blob a host hands back: whatever the bytes,
// every parameter stays finite and inside its range, saving is stable across
// a restore, and a short block still processes to finite audio.
#include "plugin/VelvetPress.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace
{
void fail (const char* what)
{
    std::fprintf (stderr, "state restore: %s\n", what);
    std::abort();
}

void checkParameters (VelvetPress& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto normalised = ranged->getValue();
        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            fail ("a parameter's normalised value is not finite or outside 0..1");

        // What the engine reads: the plain value behind the parameter.
        const auto range = ranged->getNormalisableRange();
        const auto raw = processor.parameterTree.getRawParameterValue (ranged->getParameterID())->load();
        if (! std::isfinite (raw) || raw < range.start || raw > range.end)
            fail ("a parameter's plain value is not finite or outside its range");
    }
}

juce::MemoryBlock save (VelvetPress& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return -1;

    VelvetPress processor;
    processor.setStateInformation (data, (int) size);
    checkParameters (processor);

    const auto first = save (processor);
    VelvetPress reloaded;
    reloaded.setStateInformation (first.getData(), (int) first.getSize());
    checkParameters (reloaded);
    if (save (reloaded) != first)
        fail ("save, restore, save gives different bytes");

    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, 0.8f * std::sin (0.05f * (float) (i + 7 * ch)));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                fail ("a restored state processes to a non-finite sample");

    return 0;
}
