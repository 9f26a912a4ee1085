#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>

namespace velvet::testing
{
/** The framework's GUI and message machinery for the whole test program:
    up before the first test, down after the last. Include once per program. */
struct JuceTestEnvironment final : ::testing::Environment
{
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

inline const auto* const juceTestEnvironment = ::testing::AddGlobalTestEnvironment (new JuceTestEnvironment);
} // namespace velvet::testing
