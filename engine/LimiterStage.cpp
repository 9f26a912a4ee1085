#include "engine/LimiterStage.h"

#include <cmath>

namespace velvet
{
void LimiterStage::prepare (double sampleRate, int numChannels, int maxBlockSize) noexcept
{
    available = false;
    limiterChannels = numChannels;

    // A refusal (channels, rate, block size) or a failed allocation must not
    // reach the host: the stage then simply stays out of the chain.
    try
    {
        interleaved.assign ((size_t) juce::jmax (0, numChannels) * (size_t) juce::jmax (0, maxBlockSize), 0.0f);
        limiter.prepare (sampleRate, numChannels, (size_t) juce::jmax (0, maxBlockSize));
        limiter.setParameter (LimiterEngine::reconstruction, 0);
        limiter.setParameter (LimiterEngine::ditherOff, 1);
        available = true;
    }
    catch (const std::exception&)
    {
        limiterChannels = 0;
    }
}

void LimiterStage::control (const Controls& controls) noexcept
{
    limiterOn = controls.limiterOn;

    if (! available)
        return;

    if (limiterOn)
    {
        if (! limiterWasOn)
            limiter.reset();

        // A slot write makes the engine recompute its coefficients: write only real changes.
        const int threshold = juce::roundToInt (controls.limiterThresholdDb * 100.0f);
        if (threshold != limiter.getParameter (LimiterEngine::threshold))
            limiter.setParameter (LimiterEngine::threshold, threshold);

        const int release = juce::roundToInt (controls.limiterRelease);
        if (release != limiter.getParameter (LimiterEngine::release))
            limiter.setParameter (LimiterEngine::release, release);
    }

    limiterWasOn = limiterOn;
    limiter.resetMeters();
}

float LimiterStage::process (juce::AudioBuffer<float>& chunk) noexcept
{
    if (! available || ! limiterOn)
        return 0.0f;

    const int frames = chunk.getNumSamples();
    const int stride = limiterChannels;
    const int channels = juce::jmin (chunk.getNumChannels(), limiterChannels);

    if (frames == 0)
        return 1.0f - limiter.minGain();

    // The engine refuses non-finite audio; such samples leave the limiter as silence.
    for (int ch = 0; ch < stride; ++ch)
    {
        const float* in = ch < channels ? chunk.getReadPointer (ch) : nullptr;

        for (int i = 0; i < frames; ++i)
        {
            const float v = in != nullptr ? in[i] : 0.0f;
            interleaved[(size_t) (i * stride + ch)] = std::isfinite (v) ? v : 0.0f;
        }
    }

    limiter.process (interleaved.data(), (size_t) frames);

    for (int ch = 0; ch < channels; ++ch)
    {
        float* out = chunk.getWritePointer (ch);

        for (int i = 0; i < frames; ++i)
            out[i] = interleaved[(size_t) (i * stride + ch)];
    }

    return 1.0f - limiter.minGain();
}
} // namespace velvet
