#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace velvet::render
{
/** The centre frequencies of the third-octave bands from 20 Hz to 20 kHz
    (base-ten bands, IEC 61260: 31 of them), in Hz. */
const std::vector<double>& thirdOctaveCentresHz();

/** The long-term average spectrum of a whole buffer in third-octave bands:
    each band's mean power over the file and over the channels, in dB (a
    full-scale sine in a band reads -3 dB), -inf for a band with nothing in
    it; bands centred above half the sample rate read -inf too. Hann-windowed frames
    of 16384 samples, their bin powers shared out among the bands by how much
    of each bin a band covers. Not real-time: a render thread. */
std::vector<float> longTermSpectrumDb (const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace velvet::render
