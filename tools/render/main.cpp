// velvet-render: masters audio files through the built VST3 plug-in, hosted
// the way a DAW hosts it.
#include "CommandLine.h"
#include "Program.h"
#include "common/RenderError.h"
#include "hosting/FactoryPresetSettings.h"
#include "report/ErrorLine.h"

#include <juce_events/juce_events.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

namespace
{
std::atomic<bool> cancelled { false };

extern "C" void requestCancel (int)
{
    cancelled.store (true);
}
}

int main (int argc, char* argv[])
{
    using namespace velvet::render;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;

    try
    {
        options = parseCommandLine (arguments);
    }
    catch (const UsageError& e)
    {
        printError (e.what());
        return 2;
    }

    if (options.help)
    {
        std::printf ("%s", usageText().toRawUTF8());
        return 0;
    }

    if (options.listParameters)
    {
        for (const auto& line : describeParameters())
            std::printf ("%s\n", line.toRawUTF8());
        return 0;
    }

    if (options.listPresets)
    {
        for (const auto& line : describeFactoryPresets())
            std::printf ("%s\n", line.toRawUTF8());
        return 0;
    }

    // The main thread becomes the message thread and runs its loop; the work
    // happens on a controller thread that calls over when the VST3 host needs
    // the message thread.
    juce::ScopedJuceInitialiser_GUI juceSupport;
    std::signal (SIGINT, requestCancel);
    std::signal (SIGTERM, requestCancel);

    int exitCode = 1;
    std::thread controller ([&]
    {
        exitCode = runProgram (options, cancelled);
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    controller.join();
    return exitCode;
}
