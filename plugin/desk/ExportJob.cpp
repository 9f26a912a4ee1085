/*
 * Runs one export at a time on a worker thread. start() refuses or launches run(), which renders,
 * stores an outcome under the lock and clears `running` as its last act. The message thread
 * watches isRunning() and progress(), then collects the outcome with take(). Cancelling sets an
 * atomic flag and the outcome still arrives the same way.
 */
#include "plugin/desk/ExportJob.h"

#include "common/FileIdentity.h"
#include "common/RenderError.h"
#include "pipeline/FileRender.h"
#include "report/Summary.h"

#include <chrono>
#include <future>

namespace velvet::desk
{
namespace
{
    /** The block size velvet-render hosts the plug-in with. */
    constexpr int renderBlockSize = 512;
}

ExportJob::ExportJob (InProcessSource::Factory factory) : makeProcessor (std::move (factory)) {}

// Cancelling first shortens the wait. The join is required: destroying a std::thread that is still
// joinable ends the program.
ExportJob::~ExportJob()
{
    cancel();
    join();
}

juce::File ExportJob::reportFileFor (const juce::File& output)
{
    return output.withFileExtension ("png");
}

juce::String ExportJob::start (const juce::File& input, const juce::File& output, const ExportChoices& choices,
                               const juce::MemoryBlock& state)
{
    if (running.load())
        return "An export is already running.";

    if (render::isSameFile (output, input))
        return "Not exported: " + output.getFileName() + " is the track being mastered; choose another name.";

    if (choices.reportPicture && render::isSameFile (reportFileFor (output), input))
        return "Not exported: the report picture would overwrite the track being mastered.";

    // An earlier worker may have finished without being joined, and assigning over a joinable
    // std::thread would end the program.
    join();
    cancelled.store (false);
    fraction.store (0.0);
    // Set before the thread exists, so isRunning() is true as soon as start() returns and a very
    // quick run() can't have its final false overwritten.
    running.store (true);
    // The lambda copies its arguments, so the caller's objects need not outlive this call.
    worker = std::thread ([this, input, output, choices, state] { run (input, output, choices, state); });
    return {};
}

void ExportJob::cancel()
{
    // Only a flag: the pipeline stops at its next block and removes its
    // temporary file; joining here could wait on this very thread.
    cancelled.store (true);
}

void ExportJob::join()
{
    if (worker.joinable())
        worker.join();
}

std::optional<ExportJob::Outcome> ExportJob::take()
{
    if (running.load())
        return std::nullopt;

    // Returns almost at once, as clearing `running` is the last thing the worker does.
    join();
    const std::lock_guard<std::mutex> guard (lock);
    auto outcome = std::move (finished);
    // Moving from an optional leaves it holding a value; the reset is what makes a second take()
    // return nothing.
    finished.reset();
    return outcome;
}

void ExportJob::run (juce::File input, juce::File output, ExportChoices choices, juce::MemoryBlock state)
{
    Outcome outcome;
    outcome.output = output;

    try
    {
        // The instances start from the desk's state; nothing more to set.
        const InProcessSource source (makeProcessor, std::move (state));
        const render::PluginSetup setup;
        render::DeliveryOptions delivery;
        delivery.targetLufs = choices.targetLufs;
        delivery.ceilingDbtp = choices.ceilingDbtp;
        // A target of -14 with no ceiling gets -1.0; a ceiling that was chosen is kept, and
        // without a target an empty one stays empty.
        if (delivery.targetLufs && ! delivery.ceilingDbtp)
            delivery.ceilingDbtp = -1.0;   // velvet-render's ceiling with a target
        delivery.gainReduction = choices.reportPicture;

        const render::RenderContext context { source, setup, renderBlockSize, choices.bits, cancelled, delivery };
        render::RenderJob job { input, output, choices.reportPicture ? reportFileFor (output) : juce::File() };

        render::FileRender render (job, context);
        render.waitForLatency();

        // Rendering gets a second thread so this one can publish progress every 50 ms. get()
        // rethrows whatever run() threw, which brings a failure to the catch below. The future is
        // declared after `render` and waits when destroyed, so `render` outlives its use.
        auto rendering = std::async (std::launch::async, [&render] { render.run(); });
        while (rendering.wait_for (std::chrono::milliseconds (50)) != std::future_status::ready)
            fraction.store (render.progress());
        rendering.get();

        outcome.written = true;
        outcome.report = job.report;
        outcome.summary = render::formatSummary (render.report());
    }
    catch (const std::exception& e)
    {
        // Any exception after a cancel request is reported as a cancellation. If the request comes
        // too late to stop the render, the outcome still says written.
        outcome.summary = cancelled.load() ? juce::String ("Export cancelled; nothing was written.")
                                           : "Export failed: " + juce::String (e.what());
    }

    {
        const std::lock_guard<std::mutex> guard (lock);
        finished = std::move (outcome);
    }

    fraction.store (1.0);
    // Must follow the store of `finished`: take() reads the outcome once this is false. The
    // fraction reaches 1.0 after a failure or cancel too, so it is no sign of success.
    running.store (false);
}
} // namespace velvet::desk
