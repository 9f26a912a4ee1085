#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cstdint>
#include <vector>

namespace velvet::render
{
/** Turns float audio into the integer samples of a 8-, 16- or 24-bit file.

    With dither on, each sample gets TPDF noise (the sum of two independent
    uniform values of ±0.5 LSB, so ±1 LSB peak, 0.41 LSB RMS, a separate
    sequence per channel) before it is rounded to the nearest step of the
    output word. The noise decorrelates the rounding error from the music:
    a fade or a quiet tail turns into steady hiss at the word's floor
    instead of distortion. Silence comes out as -1, 0 or +1 LSB (a quarter
    of the samples at ±1) and nothing louder: 0.5 LSB RMS, which is
    -96.3 dBFS at 16 bits and -144.5 dBFS at 24 bits, white.
    Without dither the samples are rounded to the nearest step.

    Samples beyond full scale are clipped and counted. The sequence is the
    same for every file (a fixed seed), so renders repeat bit for bit and a
    parallel batch equals serial runs. Not real-time. */
class OutputQuantiser
{
public:
    OutputQuantiser (int bits, int channels, bool dither);

    /** Converts `numSamples` frames of `source` from `start` into
        left-justified 32-bit integers (the form JUCE's writers take),
        one array per channel, valid until the next call. With `asWritten`,
        its frames from `start` get the values the file holds, as a reader
        of the file gets them back (the integer over full scale). */
    const int* const* convert (const juce::AudioBuffer<float>& source, int start, int numSamples,
                               juce::AudioBuffer<float>* asWritten = nullptr);

    /** Samples clipped at full scale so far. */
    juce::int64 clippedSamples() const noexcept { return clipped; }

private:
    int bits;
    bool dither;
    /** SplitMix64: one call gives both uniform values of a sample's
        dither, cheaper than two draws of a Mersenne Twister. */
    struct Noise
    {
        std::uint64_t state;
        std::uint64_t next() noexcept
        {
            auto z = (state += 0x9e3779b97f4a7c15ull);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            return z ^ (z >> 31);
        }
    };

    std::vector<Noise> generators;   // one per channel, for independent noise
    std::vector<std::vector<int>> words;
    std::vector<const int*> pointers;
    juce::int64 clipped = 0;
};
} // namespace velvet::render
