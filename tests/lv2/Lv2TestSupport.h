// What the LV2 test programs share: the plug-in's URI, LV2_PATH pointed at
// the build tree, and running a command-line tool.
#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace velvet::lv2test
{
inline const std::string pluginUri = VELVET_LV2_URI;

/** Points every lilv user in this process and its children at the build tree. */
struct Lv2PathInBuildTree : ::testing::Environment
{
    void SetUp() override { setenv ("LV2_PATH", VELVET_LV2_BUNDLE_PARENT, 1); }
};
inline const auto* const lv2Path = ::testing::AddGlobalTestEnvironment (new Lv2PathInBuildTree);

struct ToolRun
{
    int exitCode = -1;
    std::string output; ///< stdout and stderr
};

inline ToolRun runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return { -1, "could not start " + command[0].toStdString() };
    auto output = process.readAllProcessOutput().toStdString();
    if (! process.waitForProcessToFinish (60000))
        return { -1, output + "\n(still running after a minute)" };
    return { (int) process.getExitCode(), output };
}
} // namespace velvet::lv2test
