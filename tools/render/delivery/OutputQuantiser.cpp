/*
 * Scales, dithers, rounds and clips each channel in turn, then packs the result into the high bits
 * of 32-bit words held in member buffers; the generator states and the clip count carry over from
 * call to call, so blocks must arrive in file order for a render to repeat.
 */
#include "delivery/OutputQuantiser.h"

#include <cmath>

namespace velvet::render
{
// The extra pointer stays null, ending the channel list as JUCE's writers expect.
OutputQuantiser::OutputQuantiser (int b, int channels, bool d)
    : bits (b), dither (d), words ((size_t) channels), pointers ((size_t) channels + 1, nullptr)
{
    for (int ch = 0; ch < channels; ++ch)
        generators.push_back ({ 0x7e1d0ull + (std::uint64_t) ch * 0x100000001b3ull });
}

const int* const* OutputQuantiser::convert (const juce::AudioBuffer<float>& source, int start, int numSamples,
                                           juce::AudioBuffer<float>* asWritten)
{
    const double scale = std::ldexp (1.0, bits - 1);
    const double lowest = -scale, highest = scale - 1.0;
    const int shift = 32 - bits;
    // 2^-32 steps: each uniform value lies in [-0.5, 0.5) LSB.
    constexpr double unit = 1.0 / 4294967296.0;

    for (size_t ch = 0; ch < words.size(); ++ch)
    {
        auto& out = words[ch];
        out.resize ((size_t) numSamples);
        const auto* in = source.getReadPointer ((int) ch, start);
        auto& random = generators[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            double value = (double) in[i] * scale;

            if (dither)
            {
                const auto bits64 = random.next();
                value += (double) (bits64 >> 32) * unit + (double) (bits64 & 0xffffffffu) * unit - 1.0;
            }

            clipped += std::abs (in[i]) > 1.0f ? 1 : 0;
            // NaN becomes 0, since converting it to an integer is undefined. At 16 bits the limits
            // are -32768 and 32767, so 1.0 without dither comes out as 32767.
            const auto rounded = std::isnan (value) ? 0.0 : juce::jlimit (lowest, highest, std::nearbyint (value));

            out[(size_t) i] = (int) (static_cast<std::int64_t> (rounded) * (std::int64_t (1) << shift));
        }

        // The channel's input has all been read by now, so `asWritten` may be the source buffer
        // itself.
        if (asWritten != nullptr)
        {
            auto* back = asWritten->getWritePointer ((int) ch, start);
            const auto fullScale = (float) scale;
            for (int i = 0; i < numSamples; ++i)
                back[i] = (float) (out[(size_t) i] >> shift) / fullScale;
        }

        pointers[ch] = out.data();
    }

    return pointers.data();
}
} // namespace velvet::render
