/*
 * Runs one load at a time on a worker thread and keeps its result until take() collects it.
 * start() first calls stop(), which raises cancelled, joins the worker and clears the flag for the
 * next load.
 */
#include "plugin/desk/TrackLoader.h"

#include "common/RenderError.h"

namespace velvet::desk
{
TrackLoader::~TrackLoader()
{
    stop();
}

void TrackLoader::stop()
{
    cancelled.store (true);

    if (worker.joinable())
        worker.join();

    cancelled.store (false);
}

void TrackLoader::start (const juce::File& file)
{
    // Assigning to a std::thread that is still joinable ends the program, so the old worker is
    // joined first.
    stop();

    {
        const std::lock_guard<std::mutex> guard (lock);
        finished.reset();
        busy = true;
    }

    worker = std::thread ([this, file]
    {
        auto result = loadNow (file, cancelled);
        const std::lock_guard<std::mutex> guard (lock);

        // A cancelled load leaves nothing for take().
        if (! cancelled.load())
            finished = std::move (result);

        busy = false;
    });
}

std::optional<TrackLoader::Result> TrackLoader::take()
{
    const std::lock_guard<std::mutex> guard (lock);
    auto result = std::move (finished);
    // A moved-from optional still counts as holding a value, so it is emptied explicitly.
    finished.reset();
    return result;
}

bool TrackLoader::isBusy() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return busy;
}

TrackLoader::Result TrackLoader::loadNow (const juce::File& file, const std::atomic<bool>& cancelled)
{
    Result result { file, nullptr, {} };

    try
    {
        result.track = loadTrack (file, cancelled);
    }
    catch (const render::RenderError& e)
    {
        result.refusal = refusalLine (file, e.what());
    }
    catch (const std::bad_alloc&)
    {
        result.refusal = refusalLine (file, "not enough memory to hold it");
    }

    return result;
}
} // namespace velvet::desk
