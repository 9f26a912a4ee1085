// The factory presets: listed, loaded by name and from the files the build
// wrote, each with exactly the values of the table in the source.
#include "RenderTestSupport.h"

#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

using namespace velvet::render::test;

namespace
{
std::string path (const juce::File& f) { return f.getFullPathName().toStdString(); }

/** Every parameter's value stored in a saved state file, by id. */
std::map<juce::String, double> storedValues (const juce::File& stateFile)
{
    juce::MemoryBlock data;
    stateFile.loadFileAsData (data);
    std::map<juce::String, double> values;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize()))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

    return values;
}

std::map<juce::String, double> tableValues (const velvet::FactoryPreset& p)
{
    using namespace velvet;
    std::map<juce::String, double> values {
        { ids::in, p.inputDb }, { ids::weight, p.body }, { ids::ignite, p.density }, { ids::heat, p.tape },
        { ids::air, p.sheen }, { ids::punch, p.attack }, { ids::out, p.outputDb },
        { ids::limiterEnabled, p.limiterOn ? 1.0 : 0.0 }, { ids::limiterThreshold, p.thresholdDb },
        { ids::limiterRelease, p.release } };

    for (const auto& row : sectionTable)
        values[row.enabledId] = 1.0;

    return values;
}

class PresetTest : public ScratchFolderTest
{
protected:
    PresetTest() : ScratchFolderTest ("velvet-preset-test") {}

    const juce::File built { VELVET_FACTORY_PRESET_DIR };
};
}

TEST_F (PresetTest, TheBankIsListedAndWrittenByTheBuild)
{
    const auto run = runRenderer ({ "--list-presets" }, directory, false);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (lineCount (run.out), (int) velvet::factoryPresets.size());

    for (const auto& preset : velvet::factoryPresets)
    {
        EXPECT_NE (("\n" + run.out).find (std::string ("\n") + preset.name + "  "), std::string::npos) << preset.name;
        EXPECT_TRUE (built.getChildFile (juce::String (preset.name) + ".vstpreset").existsAsFile()) << preset.name;
    }

    EXPECT_EQ (built.getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"), (int) velvet::factoryPresets.size());
}

TEST_F (PresetTest, EveryPresetLoadsWithItsTableValuesByNameAndFromItsFile)
{
    for (const auto& preset : velvet::factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto presetFile = built.getChildFile (juce::String (preset.name) + ".vstpreset");

        // By name in another case, and from the build's file through the hosted plug-in.
        for (const auto& source : { juce::String (preset.name).toUpperCase(), presetFile.getFullPathName() })
        {
            const auto run = runRenderer ({ "--preset", source.toStdString(), "--save-state", path (file ("preset.state")) }, directory);
            ASSERT_EQ (run.exitCode, 0) << run.err;

            // Exact to the parameters' own arithmetic: a host-set value is
            // start + n x step in float, which leaves a few millionths (0 dB
            // of gain is stored as 0.0000019 even in a fresh instance).
            const auto stored = storedValues (file ("preset.state"));
            for (const auto& [id, expected] : tableValues (preset))
            {
                ASSERT_EQ (stored.count (id), 1u) << id;
                EXPECT_NEAR (stored.at (id), expected, 1.0e-5) << source << ": " << id;
            }
        }

        // The build's file saved again through the plug-in: the same bytes.
        const auto run = runRenderer ({ "--preset", path (presetFile), "--save-preset", path (file ("again.vstpreset")) }, directory);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (file ("again.vstpreset").hasIdenticalContentTo (presetFile));
    }
}

TEST_F (PresetTest, AFactoryPresetIsAdjustedBySetAndMastersLikeItsFile)
{
    const auto input = file ("in.wav");
    writeWav (input, 48000.0, 2, 24000, [] (int ch, int i) { return testProgramme (ch, i, 48000.0); });
    const auto presetFile = built.getChildFile ("Warm Tape.vstpreset");

    ASSERT_EQ (runRenderer ({ path (input), "-o", path (file ("by-name.wav")), "--preset", "warm tape" }, directory).exitCode, 0);
    ASSERT_EQ (runRenderer ({ path (input), "-o", path (file ("by-file.wav")), "--preset", path (presetFile) }, directory).exitCode, 0);
    EXPECT_TRUE (file ("by-name.wav").hasIdenticalContentTo (file ("by-file.wav")));

    ASSERT_EQ (runRenderer ({ "--preset", "Warm Tape", "--set", "heat=0.2", "--save-state", path (file ("adjusted.state")) }, directory).exitCode, 0);
    EXPECT_NEAR (storedValues (file ("adjusted.state"))["heat"], 0.2, 1e-6);
}
