// The single program and the channel layouts the processor accepts.
#include "plugin/VelvetPress.h"

#include <gtest/gtest.h>

namespace
{
// Counts the parameter changes the host would hear about.
struct HostNotifications final : juce::AudioProcessorListener
{
    // Host indices in the order the calls arrived, repeats included, so one comparison checks
    // which, how often and in what order.
    std::vector<int> changed;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// The id must exist; the lookup result is dereferenced unchecked.
int indexOf (VelvetPress& p, const char* id)
{
    return p.parameterTree.getParameter (id)->getParameterIndex();
}
} // namespace

TEST (Programs, ProgramZeroResetsOnlyMovedParametersAndNotifiesEachOnce)
{
    VelvetPress processor;
    processor.parameterTree.getParameter ("weight")->setValueNotifyingHost (0.7f);
    processor.parameterTree.getParameter ("limiter_enabled")->setValueNotifyingHost (1.0f);
    processor.parameterTree.getParameter ("limiter_release")->setValueNotifyingHost (0.1f);

    // Attached after the three moves above, so the list holds just what the program change causes.
    HostNotifications host;
    processor.addListener (&host);

    processor.setCurrentProgram (0);
    // Notifications come in host order, here 1, 12 and 14. A parameter already at its default
    // would show up as an extra entry.
    std::vector<int> expected { indexOf (processor, "weight"), indexOf (processor, "limiter_enabled"), indexOf (processor, "limiter_release") };
    EXPECT_EQ (host.changed, expected);

    for (auto* param : processor.getParameters())
        EXPECT_EQ (param->getValue(), param->getDefaultValue()) << param->getName (100);

    // With everything at its default, selecting the program again must stay silent.
    host.changed.clear();
    processor.setCurrentProgram (0);
    EXPECT_TRUE (host.changed.empty());

    // The listener is destroyed before the processor, which keeps a raw pointer to it until this
    // call.
    processor.removeListener (&host);
}

TEST (Programs, OnlyProgramZeroExists)
{
    VelvetPress processor;
    // Heat defaults to 0, so 0.4 reveals a reset caused by one of the calls below.
    processor.parameterTree.getParameter ("heat")->setValueNotifyingHost (0.4f);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (1), "");

    // One past the end and below zero are both ignored rather than clamped to program 0, which
    // would reset heat.
    processor.setCurrentProgram (1);
    processor.setCurrentProgram (-1);
    processor.changeProgramName (0, "Renamed");
    EXPECT_FLOAT_EQ (processor.parameterTree.getParameter ("heat")->getValue(), 0.4f);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (Layouts, OnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;
    struct Case { const char* name; Set in, out; bool accepted; };
    // Matching channel counts are not enough: two discrete channels equal stereo in number but are
    // a different set, and are refused.
    const Case cases[] = {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "disabled input", Set::disabled(), Set::stereo(), false },
        { "both disabled", Set::disabled(), Set::disabled(), false },
        { "three channels", Set::createLCR(), Set::createLCR(), false },
        { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "discrete two", Set::discreteChannels (2), Set::discreteChannels (2), false },
    };

    VelvetPress processor;
    for (const auto& c : cases)
    {
        // Built afresh for each case, since add appends a bus and a reused layout would gather
        // more than one per side.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

TEST (Layouts, BusesAreNamedAndFixed)
{
    VelvetPress processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    // A new processor starts out stereo before any host has chosen a layout.
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    // True asks about inputs and false about outputs, so this covers adding on one side and
    // removing on the other.
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}
