#include "LoudnessMeter.h"
#include "RenderError.h"

#include <ebur128.h>
#include <cmath>
#include <limits>

namespace velvet::render
{
namespace
{
    double toDecibels (double gain)
    {
        return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity();
    }
}

LoudnessMeter::LoudnessMeter (int channels, double sampleRate)
    : numChannels (channels)
{
    state = ebur128_init ((unsigned int) channels, (unsigned long) std::lround (sampleRate),
                          EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);

    if (state == nullptr)
        throw RenderError ("loudness measurement cannot handle " + std::to_string (channels)
                           + " channels at " + std::to_string (sampleRate) + " Hz");

    if (channels == 1)
        ebur128_set_channel (state, 0, EBUR128_DUAL_MONO);
}

LoudnessMeter::~LoudnessMeter()
{
    ebur128_destroy (&state);
}

void LoudnessMeter::add (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    if (numSamples <= 0)
        return;

    interleaved.resize ((size_t) numSamples * (size_t) numChannels);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* src = buffer.getReadPointer (ch, start);

        for (int i = 0; i < numSamples; ++i)
            interleaved[(size_t) i * (size_t) numChannels + (size_t) ch] = src[i];
    }

    ebur128_add_frames_float (state, interleaved.data(), (size_t) numSamples);
}

LevelFigures LoudnessMeter::figures() const
{
    LevelFigures result;
    double samplePeak = 0.0, truePeak = 0.0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        double value = 0.0;

        if (ebur128_sample_peak (state, (unsigned int) ch, &value) == EBUR128_SUCCESS)
            samplePeak = std::max (samplePeak, value);

        if (ebur128_true_peak (state, (unsigned int) ch, &value) == EBUR128_SUCCESS)
            truePeak = std::max (truePeak, value);
    }

    result.samplePeakDb = toDecibels (samplePeak);
    result.truePeakDb = toDecibels (truePeak);

    double loudness = 0.0;
    result.loudnessLufs = ebur128_loudness_global (state, &loudness) == EBUR128_SUCCESS
                              ? loudness : -std::numeric_limits<double>::infinity();

    double range = 0.0;
    result.loudnessRangeLu = ebur128_loudness_range (state, &range) == EBUR128_SUCCESS ? range : 0.0;
    return result;
}

double LoudnessMeter::shortTermLufs() const
{
    double loudness = 0.0;
    return ebur128_loudness_shortterm (state, &loudness) == EBUR128_SUCCESS && std::isfinite (loudness)
               ? loudness : -std::numeric_limits<double>::infinity();
}

std::pair<double, double> LoudnessMeter::lastPeaksDb() const
{
    double samplePeak = 0.0, truePeak = 0.0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        double value = 0.0;

        if (ebur128_prev_sample_peak (state, (unsigned int) ch, &value) == EBUR128_SUCCESS)
            samplePeak = std::max (samplePeak, value);

        if (ebur128_prev_true_peak (state, (unsigned int) ch, &value) == EBUR128_SUCCESS)
            truePeak = std::max (truePeak, value);
    }

    return { toDecibels (samplePeak), toDecibels (truePeak) };
}

int timelineHopFrames (double sampleRate)
{
    return juce::jmax (1, (int) std::lround (sampleRate * 0.1));
}

LevelFigures measureAudio (const juce::AudioBuffer<float>& audio, double sampleRate, LevelTimeline* timeline)
{
    LoudnessMeter meter (audio.getNumChannels(), sampleRate);
    const int total = audio.getNumSamples();
    const int hop = timeline != nullptr ? timelineHopFrames (sampleRate) : 65536;

    if (timeline != nullptr)
        *timeline = LevelTimeline { (double) hop / sampleRate, {}, {}, {}, {} };

    for (int start = 0; start < total; start += hop)
    {
        const int count = juce::jmin (hop, total - start);
        meter.add (audio, start, count);

        if (timeline != nullptr)
        {
            float peak = 0.0f;
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                peak = juce::jmax (peak, audio.getMagnitude (ch, start, count));

            const auto [samplePeak, truePeak] = meter.lastPeaksDb();
            timeline->peak.push_back (peak);
            timeline->shortTermLufs.push_back ((float) meter.shortTermLufs());
            timeline->samplePeakDb.push_back ((float) samplePeak);
            timeline->truePeakDb.push_back ((float) truePeak);
        }
    }

    return meter.figures();
}
} // namespace velvet::render
