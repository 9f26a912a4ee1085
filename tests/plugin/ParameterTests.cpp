// The host-visible parameter set: ids, names, ranges, defaults and snapping.
#include "plugin/VelvetPress.h"

#include <gtest/gtest.h>

namespace
{
// One row per host parameter. isSwitch picks which parameter class the test demands; for switches
// the range columns are not compared, while plainDefault is checked for both kinds.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    bool isSwitch;
    // Plain units, not the normalised 0 to 1 a host works with. A skew of 1 is linear; one below
    // 1, such as 0.35, gives the low end of the range more of the host's travel.
    float start, end, step, skew, plainDefault;
};

// Host order as the product documents it.
const ExpectedParameter expectedParameters[] = {
    { "in",                "Input (dB)",        false, -24.0f, 24.0f,   0.001f, 1.0f,  0.0f },
    { "weight",            "Body",              false,   0.0f,  1.0f,   0.001f, 1.0f,  0.0f },
    { "ignite",            "Density",           false,   0.0f,  1.0f,   0.001f, 1.0f,  0.0f },
    { "heat",              "Tape",              false,   0.0f,  1.0f,   0.001f, 1.0f,  0.0f },
    { "air",               "Sheen",             false,   0.0f,  1.0f,   0.001f, 1.0f,  0.0f },
    { "punch",             "Attack",            false,   0.0f,  1.0f,   0.001f, 1.0f,  0.0f },
    { "out",               "Output (dB)",       false, -24.0f, 24.0f,   0.001f, 1.0f,  0.0f },
    { "body_enabled",      "Body Enabled",      true,    0.0f,  1.0f,   1.0f,   1.0f,  1.0f },
    { "density_enabled",   "Density Enabled",   true,    0.0f,  1.0f,   1.0f,   1.0f,  1.0f },
    { "tape_enabled",      "Tape Enabled",      true,    0.0f,  1.0f,   1.0f,   1.0f,  1.0f },
    { "sheen_enabled",     "Sheen Enabled",     true,    0.0f,  1.0f,   1.0f,   1.0f,  1.0f },
    { "attack_enabled",    "Attack Enabled",    true,    0.0f,  1.0f,   1.0f,   1.0f,  1.0f },
    { "limiter_enabled",   "Limiter Enabled",   true,    0.0f,  1.0f,   1.0f,   1.0f,  0.0f },
    { "limiter_threshold", "Limiter Threshold", false, -30.0f,  0.0f,   0.01f,  1.0f, -2.0f },
    { "limiter_release",   "Limiter Release",   false,   1.0f, 1000.0f, 1.0f,   0.35f, 100.0f },
};

// Returns a reference into the processor's own tree, so it must not outlive the processor. An
// unknown id throws with its name, which fails the test instead of dereferencing null.
juce::RangedAudioParameter& parameter (VelvetPress& p, const char* id)
{
    auto* found = p.parameterTree.getParameter (id);
    if (found == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *found;
}

// Goes through the normalised value as a host would. convertTo0to1 snaps and clamps the plain
// value first, so out-of-range requests are allowed here.
void setPlain (VelvetPress& p, const char* id, float plain)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (plain));
}

// Reads the plain value the parameter tree publishes as an atomic, not the normalised one. The id
// is not checked here and must exist.
float plainValue (VelvetPress& p, const char* id)
{
    return p.parameterTree.getRawParameterValue (id)->load();
}
} // namespace

TEST (Parameters, HostListsTheFifteenInOrderWithTheirRangesAndDefaults)
{
    VelvetPress processor;
    const auto& params = processor.getParameters();
    // Must stop the test on a mismatch, because the loop uses the host index to read
    // expectedParameters and would run past its end.
    ASSERT_EQ (params.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        // The processor hands out the base class; ids and conversion to plain units need the
        // ranged one.
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (withId, nullptr);

        EXPECT_EQ (withId->getParameterID(), expected.id);
        EXPECT_EQ (withId->getName (100), expected.name);
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_FALSE (withId->isMetaParameter());
        // The unit is part of the name, as in "Input (dB)", so the label stays empty.
        EXPECT_EQ (withId->getLabel(), juce::String());

        if (expected.isSwitch)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (withId), nullptr);
        }
        else
        {
            auto* asFloat = dynamic_cast<juce::AudioParameterFloat*> (withId);
            ASSERT_NE (asFloat, nullptr);
            // Compared exactly: the range must hold these very floats, since a changed step or
            // skew would shift what saved automation means.
            EXPECT_EQ (asFloat->range.start, expected.start);
            EXPECT_EQ (asFloat->range.end, expected.end);
            EXPECT_EQ (asFloat->range.interval, expected.step);
            EXPECT_EQ (asFloat->range.skew, expected.skew);
            EXPECT_FALSE (asFloat->range.symmetricSkew);
        }

        // Two separate defaults: the value a fresh processor starts with, and the one a host
        // returns to on reset. The second is kept normalised, so converting it back needs a small
        // tolerance.
        EXPECT_NEAR (plainValue (processor, expected.id), expected.plainDefault, 1e-5f);
        EXPECT_NEAR (withId->convertFrom0to1 (withId->getDefaultValue()), expected.plainDefault, 1e-5f);
    }
}

TEST (Parameters, NormalisedDefaultsAsTheHostSeesThem)
{
    VelvetPress processor;
    // Zero lies midway in -24 to 24: (0 + 24) / 48 = 0.5.
    EXPECT_FLOAT_EQ (parameter (processor, "in").getValue(), 0.5f);
    EXPECT_FLOAT_EQ (parameter (processor, "out").getValue(), 0.5f);
    // Linear range: (-2 + 30) / 30 = 0.9333.
    EXPECT_NEAR (parameter (processor, "limiter_threshold").getValue(), 28.0f / 30.0f, 1e-6);
    // The skew is applied as a power: ((100 - 1) / 999) ^ 0.35 is about 0.445. A linear range
    // would give about 0.099.
    EXPECT_NEAR (parameter (processor, "limiter_release").getValue(), 0.445, 0.001);
    // The middle of the host's release range sits near 138.9.
    EXPECT_NEAR (parameter (processor, "limiter_release").convertFrom0to1 (0.5f), 138.9f, 0.6f);
}

TEST (Parameters, PlainValuesSnapToTheStepAndClampToTheRange)
{
    struct Case { const char* id; float requested, stored; };
    // Steps count from the start of the range: 3.14159 is 27141.59 steps above -24, rounds to
    // 27142 and lands on 3.142. The next two show a whole-number step and a clamp at the lower
    // end; the last shows that an exact end point stays put.
    const Case cases[] = {
        { "in", 3.14159f, 3.142f },
        { "limiter_release", 250.4f, 250.0f },
        { "limiter_threshold", -40.0f, -30.0f },
        { "weight", 1.5f, 1.0f },
        { "out", -24.0f, -24.0f },
    };

    // One processor serves all the cases because each sets a different id.
    VelvetPress processor;
    for (const auto& c : cases)
    {
        setPlain (processor, c.id, c.requested);
        EXPECT_NEAR (plainValue (processor, c.id), c.stored, 1e-5f) << c.id << " set to " << c.requested;
    }
}

// The number of decimals follows the step: 0.01 shows two, 1 shows none, 0.001 shows three.
TEST (Parameters, SwitchesShowOnAndOffAndFloatsShowTheirStepsDecimals)
{
    VelvetPress processor;
    EXPECT_EQ (parameter (processor, "body_enabled").getCurrentValueAsText(), "On");
    // The limiter is the one switch that starts off, so it shows the other text without being
    // moved.
    EXPECT_EQ (parameter (processor, "limiter_enabled").getCurrentValueAsText(), "Off");
    EXPECT_EQ (parameter (processor, "limiter_threshold").getCurrentValueAsText(), "-2.00");
    EXPECT_EQ (parameter (processor, "limiter_release").getCurrentValueAsText(), "100");
    EXPECT_EQ (parameter (processor, "in").getCurrentValueAsText(), "0.000");
}

TEST (SectionTable, PanelOrderDiffersFromSlotOrder)
{
    // Panel order: Body, Tape, Sheen, Attack, Density; the slots follow processing order.
    const std::pair<const char*, int> expected[] = { { "Body", 1 }, { "Tape", 3 }, { "Sheen", 4 }, { "Attack", 5 }, { "Density", 2 } };
    // Guards the row index below, which reads both tables.
    ASSERT_EQ (velvet::sectionTable.size(), std::size (expected));

    for (size_t row = 0; row < velvet::sectionTable.size(); ++row)
    {
        const auto& section = velvet::sectionTable[row];
        EXPECT_STREQ (section.displayName, expected[row].first);
        EXPECT_EQ (section.slot, expected[row].second);
        // The amount id is the slot's id and the switch id is the name in lower case + "_enabled".
        EXPECT_STREQ (section.amountId, velvet::slotParameters[(size_t) section.slot].id);
        // For example "Body" becomes "body_enabled", so renaming a section on the panel also
        // breaks this link to its parameter id.
        EXPECT_EQ (juce::String (section.enabledId), juce::String (section.displayName).toLowerCase() + "_enabled");
    }
}

TEST (SectionTable, DensitySwitchIsSecondOfTheSectionSwitchesInHostOrder)
{
    VelvetPress processor;
    // Index 8 counts from zero: seven continuous parameters take 0 to 6 and body_enabled takes 7.
    // Density is last on the panel, so this order cannot be taken from sectionTable.
    auto* switchParam = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[8]);
    ASSERT_NE (switchParam, nullptr);
    EXPECT_EQ (switchParam->getParameterID(), "density_enabled");
    EXPECT_EQ (switchParam->getName (100), "Density Enabled");
}
