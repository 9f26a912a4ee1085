#pragma once

#include "plugin/VelvetPress.h"
#include "plugin/desk/DeskPlayer.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace velvet::desk::test
{
/** A scratch folder of the test's own, removed afterwards. */
class ScratchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        directory = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velvet-desk", "", false);
        ASSERT_TRUE (directory.createDirectory().wasOk());
    }

    void TearDown() override { directory.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return directory.getChildFile (name); }

    juce::File directory;
};

using Settings = std::map<std::string, float>;

/** A processor of the product with parameters set to plain values. */
std::unique_ptr<VelvetPress> makeProcessor (const Settings& settings = {});

/** The processor's state blob, as the renderer reads it with --state. */
juce::MemoryBlock stateOf (juce::AudioProcessor& processor);

/** Writes a WAV file of `channels` x `frames` made by `sample (channel, frame)`
    (32-bit float unless `bits` says otherwise). */
void writeWav (const juce::File& file, double sampleRate, int channels, int frames,
               const std::function<float (int, int)>& sample, int bits = 32);

/** Reads a whole audio file; an empty buffer if unreadable. */
juce::AudioBuffer<float> readAudio (const juce::File& file);

/** Music-like test programme at `gain`: a low sine, a chord and noise bursts on the beat. */
float programme (int channel, int frame, double sampleRate, float gain);

/** Runs velvet-render with the built bundle and `args`; its exit code and output. */
int runRenderer (const juce::StringArray& args, juce::String* output = nullptr);

/** Plays the desk's audio path as a device would call it, `blockSize` frames
    a call, stereo out, until `frames` frames are out. */
juce::AudioBuffer<float> playThrough (DeskPlayer& player, int frames, int blockSize);

/** The largest difference between two buffers over their first `frames`
    frames, `bOffset` frames into `b`. */
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int frames, int bOffset = 0);
} // namespace velvet::desk::test
