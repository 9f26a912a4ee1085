#include "FileRender.h"
#include "GainReductionMeter.h"
#include "InputFile.h"
#include "MessageThread.h"
#include "OutputFile.h"
#include "PluginState.h"
#include "RenderError.h"

#include "plugin/ParameterTable.h"

#include <thread>

namespace velvet::render
{
FileRender::FileRender (const RenderJob& j, const RenderContext& c)
    : job (j), context (c), reader (openInputFile (j.input))
{
    result.input = job.input;
    result.output = job.output;
    result.sampleRate = reader->sampleRate;
    result.channels = (int) reader->numChannels;
    result.frames = reader->lengthInSamples;
    result.bits = context.bits;

    // Fail on an impossible output before any plug-in work.
    checkBitDepth (*formatForOutput (job.output), context.bits, job.output);

    onMessageThread ([this]
    {
        plugin = std::make_unique<HostedPlugin> (context.bundle, context.setup, result.sampleRate,
                                                 result.channels, context.blockSize);

        const auto state = plugin->stateBlob();
        result.limiterOn = storedValue (state, ids::limiterEnabled, 0.0) >= 0.5;
        thresholdDb = storedValue (state, ids::limiterThreshold, limiterThresholdSpec.defaultValue);

        if (result.limiterOn)
        {
            auto withoutLimiter = context.setup;
            withoutLimiter.settings.push_back (parseParameterSetting (juce::String (ids::limiterEnabled) + "=off"));
            unlimited = std::make_unique<HostedPlugin> (context.bundle, withoutLimiter, result.sampleRate,
                                                        result.channels, context.blockSize);
        }
    });
}

FileRender::~FileRender()
{
    try
    {
        onMessageThread ([this] { plugin.reset(); unlimited.reset(); });
    }
    catch (...)
    {
    }
}

void FileRender::waitForLatency()
{
    // The plug-in sets its latency while it is prepared; the host hears of it
    // through messages that the main thread's loop dispatches meanwhile.
    std::this_thread::sleep_for (std::chrono::milliseconds (150));

    const auto latencies = onMessageThread ([this]
    {
        return std::make_pair (plugin->latencySamples(), unlimited != nullptr ? unlimited->latencySamples() : -1);
    });

    if (latencies.second >= 0 && latencies.second != latencies.first)
        throw RenderError ("the plug-in reports a different latency with the limiter off ("
                           + std::to_string (latencies.second) + " vs " + std::to_string (latencies.first)
                           + " samples); the gain reduction cannot be measured");

    result.latencySamples = latencies.first;
}

void FileRender::run()
{
    const int block = context.blockSize;
    const auto total = result.frames;
    const auto latency = (juce::int64) result.latencySamples;

    OutputFile output (job.output, result.sampleRate, result.channels, context.bits);
    LoudnessMeter inputMeter (result.channels, result.sampleRate);
    GainReductionMeter reductionMeter (thresholdDb);

    juce::AudioBuffer<float> processed (result.channels, block), reference (result.channels, block);
    juce::int64 readPosition = 0, produced = 0, written = 0;

    while (written < total)
    {
        if (context.cancelled.load())
            throw RenderError (job.input.getFullPathName().toStdString() + ": interrupted");

        // Past the end of the file the reader supplies zeros: that is the
        // tail that flushes the plug-in's delay line.
        if (! reader->read (&processed, 0, block, readPosition, true, true))
            throw RenderError (job.input.getFullPathName().toStdString() + ": read error (damaged file?)");

        const auto realFrames = (int) juce::jlimit ((juce::int64) 0, (juce::int64) block, total - readPosition);
        inputMeter.add (processed, 0, realFrames);

        if (unlimited != nullptr)
        {
            reference.makeCopyOf (processed, true);
            unlimited->process (reference);
        }

        plugin->process (processed);

        // Output sample k belongs to input sample k - latency.
        const auto first = (int) juce::jlimit ((juce::int64) 0, (juce::int64) block, latency - produced);
        const auto count = (int) juce::jmin ((juce::int64) (block - first), total - written);

        if (count > 0)
        {
            if (unlimited != nullptr)
                reductionMeter.add (processed, reference, first, count);

            for (int ch = 0; ch < result.channels; ++ch)
            {
                const auto* samples = processed.getReadPointer (ch, first);

                for (int i = 0; i < count; ++i)
                    result.samplesOverFullScale += std::abs (samples[i]) > 1.0f ? 1 : 0;
            }

            output.write (processed, first, count);
            written += count;
        }

        produced += block;
        readPosition += block;
        progressValue.store (total > 0 ? 0.95 * (double) written / (double) total : 0.95, std::memory_order_relaxed);
    }

    output.commit();

    result.inputLevels = inputMeter.figures();
    result.maxGainReductionDb = unlimited != nullptr ? reductionMeter.maxReductionDb() : 0.0;

    // A float file keeps samples beyond full scale; only integer files clip.
    if (context.bits == 32)
        result.samplesOverFullScale = 0;

    measureWrittenFile();
    progressValue.store (1.0, std::memory_order_relaxed);
}

void FileRender::measureWrittenFile()
{
    // The output figures describe the file as written, after the format's
    // own conversion (clipping and rounding of integer samples).
    auto written = openInputFile (job.output);
    LoudnessMeter meter ((int) written->numChannels, written->sampleRate);
    juce::AudioBuffer<float> buffer ((int) written->numChannels, 65536);

    for (juce::int64 position = 0; position < written->lengthInSamples; position += buffer.getNumSamples())
    {
        const auto count = (int) juce::jmin ((juce::int64) buffer.getNumSamples(), written->lengthInSamples - position);

        if (! written->read (&buffer, 0, count, position, true, true))
            throw RenderError (job.output.getFullPathName().toStdString() + ": cannot read back the written file");

        meter.add (buffer, 0, count);
    }

    result.outputLevels = meter.figures();
}
} // namespace velvet::render
