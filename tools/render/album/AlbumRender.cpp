/*
 * Runs an album's mastering and reports the outcome. The work happens on a worker thread while the
 * calling thread draws the progress; the results are read only after that worker has been joined.
 * Then come the tracks' summaries in the order of the jobs, each followed by its picture if one
 * was asked for, and last the album's summary and picture. A standard exception from the run, the
 * printing or the pictures ends as one error line and a return value of 1.
 */
#include "album/AlbumRender.h"
#include "album/AlbumMaster.h"
#include "album/AlbumPicture.h"
#include "report/ErrorLine.h"
#include "report/ReportPicture.h"
#include "report/Summary.h"

#include <cmath>
#include <cstdio>
#include <thread>

namespace velvet::render
{
namespace
{
    juce::String albumSummary (const AlbumFigures& a, size_t tracks)
    {
        const auto figure = [] (double v, int places) { return std::isfinite (v) ? juce::String (v, places) : juce::String ("-inf"); };
        return "album of " + juce::String ((int) tracks) + " tracks: input " + figure (a.input.loudnessLufs, 1) + " LUFS, "
             + figure (a.input.truePeakDb, 1) + " dBTP, range " + figure (a.input.loudnessRangeLu, 1) + " LU; output "
             + figure (a.output.loudnessLufs, 1) + " LUFS, " + figure (a.output.truePeakDb, 1) + " dBTP, range "
             + figure (a.output.loudnessRangeLu, 1) + " LU";
    }

    // Rounds to three decimals for JSON, so -14.23456 becomes -14.235. JSON has no infinity, so a
    // value that is not finite becomes an empty var, written as null. Adding 0.0 turns a negative
    // zero into plain zero: -0.0004 would otherwise come out as -0.0.
    juce::var number (double v)
    {
        return std::isfinite (v) ? juce::var (std::round (v * 1000.0) / 1000.0 + 0.0) : juce::var();
    }

    /** Runs the album on a worker thread while this one draws the progress.
        Rethrows the album's failure. */
    void runWithProgress (AlbumMaster& album, const juce::String& label, ProgressBar& progress)
    {
        // Needs no lock: the worker writes it before it ends, and this thread reads it only after
        // join().
        std::exception_ptr error;
        std::atomic<bool> finished { false };

        std::thread worker ([&]
        {
            // An exception that left the thread's function would terminate the program, so it is
            // caught here and carried over to the calling thread.
            try
            {
                album.run();
            }
            catch (...)
            {
                error = std::current_exception();
            }

            // Set on success and failure alike; the loop below ends only on this flag.
            finished.store (true);
        });

        while (! finished.load())
        {
            progress.show (album.progress(), label);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        worker.join();
        progress.clear();

        // Thrown only after the join: destroying a thread that is still joinable would terminate
        // the program, and the worker uses this function's locals by reference.
        if (error != nullptr)
            std::rethrow_exception (error);
    }

    /** One track's summary, with its level relative to the album's. */
    void printTrack (const RenderReport& r, size_t index, const AlbumFigures& album, bool json)
    {
        const auto before = relativeLevelLu (r.inputLevels, album.input);
        const auto after = relativeLevelLu (r.outputLevels, album.output);

        if (json)
        {
            // The track's finished JSON is parsed again so that the album's fields join the same
            // object. Should it not parse to an object, it is printed without them.
            auto summary = juce::JSON::parse (formatSummaryJson (r));
            if (auto* object = summary.getDynamicObject())
            {
                object->setProperty ("album_track", (int) index + 1);
                object->setProperty ("relative_to_album_before_lu", number (before));
                object->setProperty ("relative_to_album_after_lu", number (after));
            }
            // The `true` asks for single-line output, so each track is one line of JSON.
            std::printf ("%s\n", juce::JSON::toString (summary, true).toRawUTF8());
        }
        else
        {
            std::printf ("%s\n  relative to the album: %+.1f LU (input %+.1f LU)\n\n", formatSummary (r).toRawUTF8(), after, before);
        }
    }

    /** The album's own summary, after its tracks'. */
    void printAlbum (const AlbumFigures& album, size_t tracks, bool gapless, bool json)
    {
        if (json)
        {
            auto* object = new juce::DynamicObject();
            object->setProperty ("album_tracks", (int) tracks);
            object->setProperty ("gapless", gapless);
            object->setProperty ("input_integrated_lufs", number (album.input.loudnessLufs));
            object->setProperty ("output_integrated_lufs", number (album.output.loudnessLufs));
            object->setProperty ("input_true_peak_dbtp", number (album.input.truePeakDb));
            object->setProperty ("output_true_peak_dbtp", number (album.output.truePeakDb));
            object->setProperty ("input_loudness_range_lu", number (album.input.loudnessRangeLu));
            object->setProperty ("output_loudness_range_lu", number (album.output.loudnessRangeLu));
            // The var takes a counted reference to the object made with `new` and deletes it when
            // the last reference goes.
            std::printf ("%s\n", juce::JSON::toString (juce::var (object), true).toRawUTF8());
        }
        else
        {
            std::printf ("%s\n", albumSummary (album, tracks).toRawUTF8());
        }
    }
}

int renderAlbum (const std::vector<RenderJob>& jobs, const RenderContext& context, bool gapless,
                 bool json, const juce::File& albumPicture, ProgressBar& progress)
{
    // Keeps references to `jobs` and `context`, so both must outlive it.
    AlbumMaster album (jobs, context, gapless);

    try
    {
        runWithProgress (album, juce::String ((int) jobs.size()) + (gapless ? " tracks, gapless" : " tracks"), progress);

        // Relies on one report per job, in the same order.
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            printTrack (album.reports()[i], i, album.figures(), json);

            // A default-constructed File means that no picture was asked for.
            if (jobs[i].report != juce::File())
                writeReportPicture (album.reports()[i], jobs[i].report);
        }

        printAlbum (album.figures(), jobs.size(), gapless, json);

        if (albumPicture != juce::File())
            writeAlbumPicture (album.reports(), album.figures(), albumPicture);

        std::fflush (stdout);
        return 0;
    }
    catch (const std::exception& e)
    {
        printError (e.what());
        return 1;
    }
}
} // namespace velvet::render
