#include "measure/FullScaleRuns.h"

#include <cmath>

namespace velvet::render
{
FullScaleRuns findFullScaleRuns (const juce::AudioBuffer<float>& audio, int bits, bool isFloat)
{
    // The largest positive value of the word is one step under 1.0; the
    // tolerance covers a 24-bit step and the decoder's rounding.
    const auto word = isFloat ? 24 : juce::jlimit (8, 24, bits);
    const auto top = 1.0f - std::ldexp (1.0f, 1 - word) - std::ldexp (1.0f, -23);
    FullScaleRuns found;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const auto* x = audio.getReadPointer (ch);
        int length = 0;

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto atFullScale = std::abs (x[i]) >= top && std::abs (x[i]) <= 1.0f;
            length = atFullScale && length > 0 && x[i] == x[i - 1] ? length + 1 : (atFullScale ? 1 : 0);

            if (length == fullScaleMinimumRun)
            {
                ++found.runs;
                const auto start = (juce::int64) (i - fullScaleMinimumRun + 1);
                found.firstFrame = found.firstFrame < 0 ? start : juce::jmin (found.firstFrame, start);
            }
        }
    }

    return found;
}
} // namespace velvet::render
