#include "OutputPlan.h"
#include "common/RenderError.h"

#include <set>

namespace velvet::render
{
namespace
{
    juce::File resolve (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    juce::File makeDirectory (const juce::String& path)
    {
        const auto dir = resolve (path);

        if (dir.existsAsFile())
            throw UsageError ("-o " + path.toStdString() + ": is a file, but a directory is needed here");

        if (! dir.isDirectory() && ! dir.createDirectory().wasOk())
            throw RenderError (dir.getFullPathName().toStdString() + ": cannot create the directory");

        return dir;
    }
}

std::vector<RenderJob> planOutputs (const RenderOptions& options)
{
    const auto extension = "." + (options.format.isEmpty() ? juce::String ("wav") : options.format);
    const auto single = options.inputs.size() == 1;
    const auto outputIsDirectory = options.output.isNotEmpty()
                                   && (! single || options.output.endsWithChar ('/') || resolve (options.output).isDirectory());

    std::vector<RenderJob> jobs;
    std::set<juce::String> seen;
    juce::File directory;

    if (outputIsDirectory)
        directory = makeDirectory (options.output);

    for (const auto& path : options.inputs)
    {
        RenderJob job;
        job.input = resolve (path);

        if (options.output.isEmpty())
            job.output = job.input.getSiblingFile (job.input.getFileNameWithoutExtension() + "-mastered" + extension);
        else if (outputIsDirectory)
            job.output = directory.getChildFile (job.input.getFileNameWithoutExtension() + extension);
        else
            job.output = resolve (options.output);

        if (job.output == job.input)
            throw UsageError (job.input.getFullPathName().toStdString() + ": the output would overwrite the input");

        if (! seen.insert (job.output.getFullPathName()).second)
            throw UsageError ("two inputs would both be written to " + job.output.getFullPathName().toStdString());

        jobs.push_back (job);
    }

    return jobs;
}

juce::File demoDirectory (const RenderOptions& options)
{
    return makeDirectory (options.output.isEmpty() ? juce::String (".") : options.output);
}
} // namespace velvet::render
