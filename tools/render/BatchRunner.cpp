/*
 * Runs a list of render jobs on a bounded number of threads and counts the files that failed. The
 * calling thread starts renders while slots are free, sleeps 20 ms, then joins the finished ones,
 * prints their summaries or errors and redraws the progress. A render thread hands its error text
 * back through its ActiveRender, whose finished flag tells the calling thread that the entry can
 * be collected. Cancelling stops new starts, but renders already in flight are still joined before
 * the function returns.
 */
#include "BatchRunner.h"
#include "common/RenderError.h"
#include "pipeline/FileRender.h"
#include "report/ErrorLine.h"
#include "report/Summary.h"

#include <cstdio>
#include <list>
#include <thread>

namespace velvet::render
{
namespace
{
    /** A render in flight: its renderer and the thread that runs it. */
    struct ActiveRender
    {
        std::unique_ptr<FileRender> render;
        std::thread thread;
        std::atomic<bool> finished { false };
        // Written by the render thread before it sets finished and read after the join; empty
        // means the render succeeded.
        juce::String error;
    };

    juce::String messageOf (std::exception_ptr error)
    {
        try
        {
            std::rethrow_exception (error);
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
        catch (...)
        {
            return "unexpected failure";
        }
    }
}

// parallel must be at least 1: with 0 no render would start and the loop would never end.
int renderAll (const std::vector<RenderJob>& jobs, const RenderContext& context,
               int parallel, bool json, ProgressBar& progress)
{
    std::list<std::unique_ptr<ActiveRender>> active;
    size_t next = 0;
    int failures = 0, done = 0;

    const auto fail = [&] (const juce::String& message)
    {
        progress.clear();
        printError (message);
        ++failures;
        ++done;
    };

    while (next < jobs.size() || ! active.empty())
    {
        while ((int) active.size() < parallel && next < jobs.size() && ! context.cancelled.load())
        {
            const auto& job = jobs[next++];

            try
            {
                auto entry = std::make_unique<ActiveRender>();
                entry->render = std::make_unique<FileRender> (job, context);
                entry->render->waitForLatency();

                // The thread keeps a plain pointer, which stays valid when the unique_ptr moves
                // into the list, because the move transfers ownership and leaves the object where
                // it is.
                auto* raw = entry.get();
                raw->thread = std::thread ([raw]
                {
                    try
                    {
                        raw->render->run();
                    }
                    catch (...)
                    {
                        raw->error = messageOf (std::current_exception());
                    }

                    // Stored last, on success and failure alike, so that the entry is not
                    // collected while error is still being written.
                    raw->finished.store (true);
                });

                active.push_back (std::move (entry));
            }
            catch (...)
            {
                fail (messageOf (std::current_exception()));
            }
        }

        // Jobs not yet started count as failures after a cancel: with 10 jobs and next at 4,
        // failures grows by 6. Moving next to the end lets the outer loop stop once active is
        // empty.
        if (context.cancelled.load() && next < jobs.size())
        {
            failures += (int) (jobs.size() - next);
            next = jobs.size();
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (20));

        for (auto it = active.begin(); it != active.end();)
        {
            auto& entry = **it;

            if (! entry.finished.load())
            {
                ++it;
                continue;
            }

            entry.thread.join();

            if (entry.error.isNotEmpty())
            {
                fail (entry.error);
            }
            else
            {
                progress.clear();
                const auto& report = entry.render->report();
                const auto text = json ? formatSummaryJson (report) : formatSummary (report) + "\n";
                std::printf ("%s\n", text.toRawUTF8());
                std::fflush (stdout);
                ++done;
            }

            it = active.erase (it); // releases the plug-in instances on the message thread
        }

        // Finished files count as 1 and running ones by their own progress: with 4 jobs, 1 done
        // and two halfway, the bar shows (1 + 0.5 + 0.5) / 4 = 0.5.
        double fraction = done;
        for (const auto& entry : active)
            fraction += entry->render->progress();

        progress.show (fraction / (double) juce::jmax ((size_t) 1, jobs.size()),
                       juce::String (done) + "/" + juce::String ((int) jobs.size()) + " files");
    }

    progress.clear();
    return failures;
}
} // namespace velvet::render
