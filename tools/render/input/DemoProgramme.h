#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velvet::render
{
/** A 20-second stereo groove at 120 bpm (kick, snare, hats, bass, pad, and
    four accents with a crash whose peaks stand out), peaking at -0.5 dBFS.
    The same samples on every machine: fixed seed, no time or system input. */
juce::AudioBuffer<float> synthesiseDemoProgramme (double sampleRate);

/** The settings the demo is mastered with, as --set would take them: Body
    0.35, Tape 0.3, Sheen 0.25, Attack 0.3, limiter on at -1 dB. */
juce::StringArray demoSettings();
} // namespace velvet::render
