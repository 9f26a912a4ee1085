/*
 * Builds what the desk tests put in and collects what comes out. programme() supplies samples to
 * writeWav(), a test loads that file into a DeskPlayer, and playThrough() drives the device
 * callback by hand to gather the result for measuring or for largestDifference(). stateOf() lets a
 * processor's settings travel to a renderer run, an export or a loudness match. The functions
 * share no state, and the programme depends only on its arguments, so the same signal can be made
 * again at any time.
 */
#include "DeskTestSupport.h"

#include "support/JuceTestEnvironment.h"

#include <cmath>

namespace velvet::desk::test
{
// An unknown parameter id fails the test but does not stop it: the remaining settings are still
// applied and a processor is still returned.
std::unique_ptr<VelvetPress> makeProcessor (const Settings& settings)
{
    auto processor = std::make_unique<VelvetPress>();

    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor->parameterTree.getParameter (id);
        EXPECT_NE (parameter, nullptr) << id;
        // setValueNotifyingHost takes a value from 0 to 1, so a plain value such as -3.0 goes
        // through the parameter's own range first.
        if (parameter != nullptr)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    return processor;
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void writeWav (const juce::File& file, double sampleRate, int channels, int frames,
               const std::function<float (int, int)>& sample, int bits)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, sample (ch, i));

    // A FileOutputStream on an existing file appends to it, so a test that writes the same name
    // twice would otherwise get the new WAV behind the old one.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                                                                           (unsigned int) channels, bits, {}, 0));
    // These assertions return from this function only. The calling test is marked as failed but
    // carries on.
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, frames));
}

juce::AudioBuffer<float> readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

float programme (int channel, int frame, double sampleRate, float gain)
{
    const double t = frame / sampleRate;
    // A beat falls every half second. The envelope is 1 on the beat and exp (-4.5), about 0.01,
    // just before the next.
    const double beat = std::fmod (t, 0.5);
    const double envelope = std::exp (-beat * 9.0);
    // Seeding from frame and channel gives each stereo sample its own seed, so the noise does not
    // depend on the order of calls.
    juce::Random noise ((juce::int64) frame * 2 + channel);
    // The parts add up to at most 1.15 times `gain`, so a gain of 0.9 could slightly pass full
    // scale. The second channel's middle tone is 443 Hz instead of 440, which keeps the channels
    // different.
    const double value = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t) * envelope
                       + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * (440.0 + 3.0 * channel) * t)
                       + 0.15 * std::sin (2.0 * juce::MathConstants<double>::pi * 660.0 * t)
                       + 0.3 * (noise.nextFloat() * 2.0f - 1.0f) * envelope;
    return (float) (gain * value);
}

int runRenderer (const juce::StringArray& args, juce::String* output)
{
    juce::StringArray command { VELVET_RENDER_EXE, "--plugin", VELVET_BUNDLE_PATH };
    command.addArray (args);
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;

    // Reading comes before waiting: a child that fills its output pipe would block until someone
    // reads it. The read lasts until the output ends, so the two-minute limit below only covers
    // the exit after that.
    const auto text = process.readAllProcessOutput();
    if (output != nullptr)
        *output = text;

    process.waitForProcessToFinish (120000);
    return (int) process.getExitCode();
}

juce::AudioBuffer<float> playThrough (DeskPlayer& player, int frames, int blockSize)
{
    juce::AudioBuffer<float> out (2, frames);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();

    for (int offset = 0; offset < frames; offset += blockSize)
    {
        // The last call may be shorter: 1000 frames in blocks of 512 are played as 512 and 488.
        const int count = juce::jmin (blockSize, frames - offset);
        player.audioDeviceIOCallbackWithContext (silence.getArrayOfReadPointers(), 2, block.getArrayOfWritePointers(), 2,
                                                 count, {});
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, offset, block, ch, 0, count);
    }

    return out;
}

// Compares only the channels both buffers have. `a` must hold `frames` frames and `b` must hold
// `frames` + `bOffset`, as the indices are not checked here.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int frames, int bOffset)
{
    float largest = 0.0f;
    for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < frames; ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i + bOffset)));
    return largest;
}
} // namespace velvet::desk::test
