#pragma once

#include "delivery/CeilingStage.h"
#include "hosting/ParameterSettings.h"

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

namespace velvet::render
{
/** Everything the command line asks for, checked for form but not yet for
    the existence of files. */
struct RenderOptions
{
    juce::StringArray inputs;                 ///< input files, in the order given
    juce::String output;                      ///< -o: output file (one input) or directory
    juce::File plugin;                        ///< the VST3 bundle to host
    std::vector<ParameterSetting> settings;   ///< --set, in the order given
    juce::String stateFile, saveStateFile;    ///< --state, --save-state
    juce::String presetFile, savePresetFile;  ///< --preset (a file or a factory preset's name), --save-preset
    int bits = 24;                            ///< output bit depth; 32 means float
    juce::String format;                      ///< --format for outputs the tool names itself
    int blockSize = 512;                      ///< host block size
    int jobs = 1;                             ///< files rendered at once
    bool json = false;                        ///< summaries as JSON lines
    std::optional<double> targetLufs;         ///< --target-lufs
    std::optional<double> ceilingDbtp;        ///< --ceiling, or -1 with a target
    CeilingMode ceilingMode = CeilingMode::limit;   ///< --ceiling-mode
    bool bestEffort = false;                  ///< write the closest result when the target is out of reach
    bool dither = true;                       ///< TPDF dither for integer files (--no-dither)
    juce::String reportFile;                  ///< --report PATH.png
    bool gainReduction = false;               ///< --gain-reduction (implied by --report)
    bool album = false;                       ///< --album: one loudness for all inputs together
    bool gapless = false;                     ///< --gapless: the inputs as one stream (implies --album)
    bool demo = false;                        ///< render the built-in demo programme
    bool listParameters = false;
    bool listPresets = false;
    bool help = false;
};

/** The bundle a DAW would find: ~/.vst3/<product>.vst3. */
juce::File defaultPluginBundle();

/** Parses the arguments after the program name. Throws UsageError. */
RenderOptions parseCommandLine (const juce::StringArray& arguments);

/** The text printed by --help. */
juce::String usageText();
} // namespace velvet::render
