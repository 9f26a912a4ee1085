#include "plugin/desk/LoudnessMatch.h"

#include "common/RenderError.h"
#include "hosting/HostedPlugin.h"
#include "hosting/PluginPass.h"
#include "measure/LoudnessMeter.h"

#include <cmath>

namespace velvet::desk
{
namespace
{
    /** velvet-render's host block size. */
    constexpr int blockSize = 512;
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

    // The master as the renderer makes it: its plug-in pass over the whole
    // track with an instance of the processor at this state, made and
    // prepared here on the message thread; only the audio runs on the worker.
    source = std::make_unique<InProcessSource> (makeProcessor, state);
    plugin = std::make_unique<render::HostedPlugin> (*source, render::PluginSetup {}, track.sampleRate,
                                                     track.channels(), blockSize);
    originalLufs = track.originalLufs;
    const int latency = plugin->latencySamples();

    worker = std::thread ([this, &track, latency]
    {
        try
        {
            const auto mastered = render::renderThrough (*plugin, track.audio, latency, blockSize, cancelled,
                                                       [] (double) {}, track.file.getFullPathName());
            measured.store (render::measureAudio (mastered, track.sampleRate, nullptr, { false, false, false }).loudnessLufs);
            done.store (true);
        }
        catch (const render::RenderError&)
        {
            // Cancelled: a newer setting or track follows.
        }
        catch (const std::bad_alloc&)
        {
        }
    });
}

void LoudnessMatch::finish()
{
    if (worker.joinable())
        worker.join();

    plugin.reset();
    source.reset();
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
