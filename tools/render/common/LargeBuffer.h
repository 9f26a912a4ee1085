#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velvet::render
{
/** An audio buffer for a whole file, its contents undefined. On Linux its
    memory is backed by huge pages where the kernel leaves that to the
    program (transparent huge pages in "madvise" mode): a four-minute stereo
    render otherwise takes twenty thousand page faults as it is first
    written, which cost as much as measuring it. */
juce::AudioBuffer<float> makeLargeBuffer (int channels, int frames);
} // namespace velvet::render
