#include "plugin/desk/LoudnessMatch.h"

#include "measure/LoudnessMeter.h"

#include <cmath>

namespace velvet::desk
{
namespace
{
    constexpr int blockSize = 512;

    /** The integrated loudness of `track` mastered by a prepared `processor`,
        aligned as the renderer aligns it (its latency dropped, its delay
        flushed by silence). Null when cancelled. */
    std::optional<double> masterLoudness (juce::AudioProcessor& processor, const LoadedTrack& track,
                                          int latency, const std::atomic<bool>& cancelled)
    {
        juce::ScopedNoDenormals noDenormals;
        const int channels = track.channels();
        const auto total = track.frames();
        render::LoudnessMeter meter (channels, track.sampleRate, { false, false, false });
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer noMidi;
        juce::int64 read = 0, measuredFrames = 0;

        while (measuredFrames < total)
        {
            if (cancelled.load())
                return std::nullopt;

            const int real = (int) juce::jlimit ((juce::int64) 0, (juce::int64) blockSize, total - read);
            block.clear();

            for (int ch = 0; ch < channels && real > 0; ++ch)
                block.copyFrom (ch, 0, track.audio, ch, (int) read, real);

            processor.processBlock (block, noMidi);

            // Output frame k belongs to input frame k - latency.
            const int first = (int) juce::jlimit ((juce::int64) 0, (juce::int64) blockSize, latency - read);
            const int count = (int) juce::jmin ((juce::int64) (blockSize - first), total - measuredFrames);

            if (count > 0)
                meter.add (block, first, count);

            measuredFrames += juce::jmax (0, count);
            read += blockSize;
        }

        return meter.figures().loudnessLufs;
    }
}

LoudnessMatch::LoudnessMatch (ProcessorFactory factory) : makeProcessor (std::move (factory)) {}

LoudnessMatch::~LoudnessMatch()
{
    cancel();
}

void LoudnessMatch::start (const LoadedTrack& track, const juce::MemoryBlock& state)
{
    cancelled.store (true);   // a measurement of an older setting is of no use
    finish();
    cancelled.store (false);
    done.store (false);

    // Made and prepared here, on the message thread, where the framework
    // wants processors made; only the audio runs on the worker.
    processor = makeProcessor();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    const auto set = track.channels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);
    processor->setNonRealtime (true);
    processor->setRateAndBufferSizeDetails (track.sampleRate, blockSize);
    processor->prepareToPlay (track.sampleRate, blockSize);

    originalLufs = track.originalLufs;
    const int latency = processor->getLatencySamples();

    worker = std::thread ([this, &track, latency]
    {
        if (const auto lufs = masterLoudness (*processor, track, latency, cancelled))
        {
            measured.store (*lufs);
            done.store (true);
        }
    });
}

void LoudnessMatch::finish()
{
    if (worker.joinable())
        worker.join();

    processor.reset();
}

void LoudnessMatch::cancel()
{
    cancelled.store (true);
    finish();
    gain.reset();
    master.reset();
}

bool LoudnessMatch::poll()
{
    if (! done.load())
        return false;

    finish();
    done.store (false);
    const double lufs = measured.load();
    master = lufs;
    gain = std::isfinite (lufs) && std::isfinite (originalLufs) ? lufs - originalLufs : 0.0;
    return true;
}
} // namespace velvet::desk
