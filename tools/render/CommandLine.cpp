/*
 * Turns the argument list into a RenderOptions and supplies the help text. ArgumentCursor splits
 * the arguments into names and values, parseCommandLine matches the names and stores the values,
 * and two helpers check numbers against their ranges. Rules that involve several options are
 * applied after the loop, so the order in which the user typed them does not matter. Bad input is
 * reported by throwing UsageError with a message that names the option concerned.
 */
#include "CommandLine.h"
#include "common/RenderError.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velvet::render
{
namespace
{
    // Upper limits for --block and --jobs. The help text repeats the block limit as a literal, so
    // the two have to change together.
    constexpr int maxBlockSize = 65536;
    constexpr int maxJobs = 64;

    // Reads a whole number of digits alone, so a sign, a decimal point or a unit is refused. Both
    // bounds are inclusive: for --block, 1 and 65536 pass and 65537 throws.
    int parseInteger (const juce::String& option, const juce::String& text, int low, int high)
    {
        const auto trimmed = text.trim();

        // The length test comes before the conversion: nine digits reach at most 999999999, which
        // fits an int, so getIntValue() cannot overflow into a value that happens to lie in range.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 9
            || trimmed.getIntValue() < low || trimmed.getIntValue() > high)
            throw UsageError ((option + " expects a whole number from " + juce::String (low)
                               + " to " + juce::String (high) + ", got '" + text + "'").toStdString());

        return trimmed.getIntValue();
    }

    // Reads a decimal number that may carry its unit, in any letter case and with or without a
    // space. "-14 LUFS" loses its last four characters, is trimmed to "-14" and gives -14.0; a
    // bare "-14" gives the same. Both bounds are inclusive.
    double parseDecimal (const juce::String& option, const juce::String& text, double low, double high, const char* unit)
    {
        auto trimmed = text.trim();

        if (trimmed.endsWithIgnoreCase (unit))
            trimmed = trimmed.dropLastCharacters ((int) std::strlen (unit)).trim();

        // Held in a named variable because end points into its buffer and is read after the strtod
        // call.
        const auto utf8 = trimmed.toStdString();
        char* end = nullptr;
        const auto value = std::strtod (utf8.c_str(), &end);

        // strtod stops at the first character it cannot use, so end must have reached the
        // terminator; "-14x" fails here. The empty test catches a lone unit such as "LUFS", for
        // which strtod would return 0 without an error. isfinite is needed for NaN, since both
        // range comparisons are false for it.
        if (utf8.empty() || end == nullptr || *end != '\0' || ! std::isfinite (value) || value < low || value > high)
            throw UsageError ((option + " expects a number from " + juce::String (low, 0) + " to " + juce::String (high, 0)
                               + " " + unit + ", got '" + text + "'").toStdString());

        return value;
    }

    /** Walks the arguments, handing out option values in either the
        "--name value" or the "--name=value" form. */
    class ArgumentCursor
    {
    public:
        // Keeps a reference and no copy, so the array has to outlive the cursor.
        explicit ArgumentCursor (const juce::StringArray& a) : args (a) {}

        // Moves to the next argument and returns false at the end. The inline value of the
        // previous option is cleared first, so it cannot be handed to the option that follows.
        bool next()
        {
            if (index >= args.size())
                return false;

            current = args[index++];
            inlineValue = {};
            hasInlineValue = false;

            // Splits at the first "=", so later ones stay in the value: "--set=in=3dB" becomes the
            // name "--set" and the value "in=3dB". Arguments that do not begin with two dashes are
            // left whole, which keeps an input such as "a=b.wav" intact.
            if (current.startsWith ("--") && current.containsChar ('='))
            {
                inlineValue = current.fromFirstOccurrenceOf ("=", false, false);
                current = current.upToFirstOccurrenceOf ("=", false, false);
                hasInlineValue = true;
            }

            return true;
        }

        // The reference shows the current option until next() is called; value() leaves it
        // unchanged, so the name is still available for error messages.
        const juce::String& name() const { return current; }

        // Returns the inline value if there is one, otherwise takes the following argument and
        // steps past it, so that next() does not treat it as an option. A leading dash is not
        // refused, which is what lets "--target-lufs -14" work.
        juce::String value()
        {
            if (hasInlineValue)
                return inlineValue;

            if (index >= args.size())
                throw UsageError ((current + " needs a value").toStdString());

            return args[index++];
        }

        // Rejects the inline form, such as "--json=1". In "--json 1" the "1" is left for next()
        // and becomes an input file.
        void expectNoValue() const
        {
            if (hasInlineValue)
                throw UsageError ((current + " takes no value").toStdString());
        }

    private:
        const juce::StringArray& args;
        int index = 0;
        juce::String current, inlineValue;
        // Kept apart from the text so that "--output=" counts as an empty value given, and does
        // not swallow the next argument.
        bool hasInlineValue = false;
    };
}

// Picks the bundle used when --plugin is absent. The Windows path is returned without a check that
// it exists; elsewhere the first candidate that is a directory wins, as a VST3 bundle is a folder
// there.
juce::File defaultPluginBundle()
{
    // Where the installers put the bundle: for the whole machine on Windows
    // (C:\Program Files\Common Files\VST3); on Linux per user first, then
    // the system-wide folders of the tarball and of the Debian package, as
    // VST3 hosts search them. With none installed, the per-user path is the
    // one the error names.
    const juce::String name ("Velmor Astrane Zarel Master.vst3");
   #if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
        .getChildFile ("Common Files/VST3")
        .getChildFile (name);
   #else
    const auto perUser = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             .getChildFile (".vst3")
                             .getChildFile (name);
    for (const auto& candidate : { perUser,
                                   juce::File ("/usr/local/lib/vst3").getChildFile (name),
                                   juce::File ("/usr/lib/vst3").getChildFile (name) })
        if (candidate.isDirectory())
            return candidate;
    return perUser;
   #endif
}

// Parses the arguments without the program name, since the first entry is already treated as an
// option or input. When an option that holds a single value is repeated, the last one wins, while
// --set and the inputs accumulate in the order given.
RenderOptions parseCommandLine (const juce::StringArray& arguments)
{
    RenderOptions options;
    options.plugin = defaultPluginBundle();
    // These flags record what the user typed, which the stored options cannot show: a bit depth of
    // 24, for example, may be a default or a request.
    bool bitsGiven = false, floatGiven = false, ceilingModeGiven = false, onlyInputsFollow = false;
    ArgumentCursor arg (arguments);

    while (arg.next())
    {
        const auto& name = arg.name();

        // A lone "-" counts as an input. After "--", names with a leading dash do too, so "--
        // -take1.wav" adds "-take1.wav".
        if (onlyInputsFollow || ! name.startsWith ("-") || name == "-")
        {
            options.inputs.add (name);
            continue;
        }

        // A relative --plugin path is resolved against the current directory, while an absolute
        // one stands as given. The exact "-j" is tested before the joined form, where "-j4" passes
        // "4" to parseInteger. --gapless also switches album on. --help and the list options just
        // set a flag, so an unknown option after them still throws.
        if (name == "--")                               onlyInputsFollow = true;
        else if (name == "-o" || name == "--output")    options.output = arg.value();
        else if (name == "--plugin")                    options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (arg.value());
        else if (name == "--set")                       options.settings.push_back (parseParameterSetting (arg.value()));
        else if (name == "--state")                     options.stateFile = arg.value();
        else if (name == "--save-state")                options.saveStateFile = arg.value();
        else if (name == "--preset")                    options.presetFile = arg.value();
        else if (name == "--save-preset")               options.savePresetFile = arg.value();
        else if (name == "--format")
        {
            options.format = arg.value().toLowerCase();

            // "aif" is folded into "aiff" so that later code has a single spelling to compare.
            if (options.format == "aif")
                options.format = "aiff";

            if (options.format != "wav" && options.format != "aiff" && options.format != "flac")
                throw UsageError ("--format expects wav, aiff or flac, got '" + options.format.toStdString() + "'");
        }
        else if (name == "--bits")
        {
            options.bits = parseInteger (name, arg.value(), 8, 32);

            // The range test above lets values such as 12 through; this one narrows them to the
            // four depths accepted.
            if (options.bits != 8 && options.bits != 16 && options.bits != 24 && options.bits != 32)
                throw UsageError ("--bits expects 8, 16, 24 or 32");

            bitsGiven = true;
        }
        else if (name == "--float")                     { arg.expectNoValue(); floatGiven = true; }
        else if (name == "--block")                     options.blockSize = parseInteger (name, arg.value(), 1, maxBlockSize);
        else if (name == "-j" || name == "--jobs")      options.jobs = parseInteger (name, arg.value(), 1, maxJobs);
        else if (name.startsWith ("-j") && name.length() > 2 && ! name.startsWith ("--"))
            options.jobs = parseInteger ("-j", name.substring (2), 1, maxJobs);
        else if (name == "--json")                      { arg.expectNoValue(); options.json = true; }
        else if (name == "--target-lufs")               options.targetLufs = parseDecimal (name, arg.value(), -60.0, 0.0, "LUFS");
        else if (name == "--ceiling")                   options.ceilingDbtp = parseDecimal (name, arg.value(), -20.0, 0.0, "dBTP");
        else if (name == "--ceiling-mode")
        {
            const auto mode = ceilingModeNamed (arg.value());
            if (! mode)
                throw UsageError ("--ceiling-mode expects limit or trim, got '" + arg.value().toStdString() + "'");
            options.ceilingMode = *mode;
            ceilingModeGiven = true;
        }
        else if (name == "--best-effort")               { arg.expectNoValue(); options.bestEffort = true; }
        else if (name == "--no-dither")                 { arg.expectNoValue(); options.dither = false; }
        else if (name == "--report")
        {
            options.reportFile = arg.value();

            // The suffix may be in any letter case, so "master.PNG" passes. Checking it here stops
            // a wrong name before any rendering starts.
            if (! options.reportFile.endsWithIgnoreCase (".png") || options.reportFile.endsWithChar ('/'))
                throw UsageError ("--report expects a .png file, got '" + options.reportFile.toStdString() + "'");
        }
        else if (name == "--gain-reduction")            { arg.expectNoValue(); options.gainReduction = true; }
        else if (name == "--album")                     { arg.expectNoValue(); options.album = true; }
        else if (name == "--gapless")                   { arg.expectNoValue(); options.gapless = options.album = true; }
        else if (name == "--demo")                      { arg.expectNoValue(); options.demo = true; }
        else if (name == "--list-parameters")           { arg.expectNoValue(); options.listParameters = true; }
        else if (name == "--list-presets")              { arg.expectNoValue(); options.listPresets = true; }
        else if (name == "-h" || name == "--help")      { arg.expectNoValue(); options.help = true; }
        else
            throw UsageError ("unknown option '" + name.toStdString() + "' (see --help)");
    }

    // Settled after the loop so that "--float --bits 24" and "--bits 24 --float" fail alike.
    // Without an explicit --bits, the default depth is replaced by 32; with "--bits 32" the two
    // options agree.
    if (floatGiven)
    {
        if (bitsGiven && options.bits != 32)
            throw UsageError ("--float cannot be combined with --bits " + std::to_string (options.bits));

        options.bits = 32;
    }

    if (options.bestEffort && ! options.targetLufs)
        throw UsageError ("--best-effort needs --target-lufs");

    // The mode says how a ceiling is held, so it needs one. --target-lufs is enough, because it
    // brings a default ceiling just below.
    if (ceilingModeGiven && ! options.targetLufs && ! options.ceilingDbtp)
        throw UsageError ("--ceiling-mode needs --ceiling or --target-lufs");

    // A delivery to a loudness target gets the usual streaming ceiling unless told otherwise.
    if (options.targetLufs && ! options.ceilingDbtp)
        options.ceilingDbtp = -1.0;

    if (options.reportFile.isNotEmpty())
        options.gainReduction = true;   // the picture draws it

    // Refuses an explicit --demo with inputs. The implied demo below cannot conflict, as it
    // requires that there are none.
    if (options.demo && ! options.inputs.isEmpty())
        throw UsageError ("--demo renders the built-in programme and takes no input files");

    // Without inputs and without anything to save, the demo is what is wanted.
    if (options.inputs.isEmpty() && options.saveStateFile.isEmpty() && options.savePresetFile.isEmpty())
        options.demo = true;

    // demo is also set when --help or a list option comes without inputs, so a caller has to look
    // at those flags before demo. With --save-state or --save-preset and no inputs, it stays off
    // unless requested.
    return options;
}

juce::String usageText()
{
    // A raw string, so line breaks and backslashes appear as typed. The ranges and defaults in it
    // are written by hand and have to follow the parser, for example -60..0 for --target-lufs and
    // the -1 ceiling that comes with it.
    return R"(Usage: velvet-render [options] [INPUT...]

Masters WAV, AIFF or FLAC files through the Velmor Astrane Zarel Master VST3
plug-in, loaded from its bundle the way a DAW loads it. The output is aligned
sample for sample with the input and has its length. Without input files it
renders a 20 s demo programme (demo-original.wav, demo-mastered.wav).

Options:
  -o, --output PATH      output file (one input) or directory (several inputs,
                         the demo); default: <input>-mastered.wav beside each
                         input, or the current directory for the demo
  --plugin PATH          VST3 bundle to load (default: the installed bundle,
                         ~/.vst3/Velmor Astrane Zarel Master.vst3 on Linux,
                         C:\Program Files\Common Files\VST3\... on Windows)
  --set ID=VALUE         set a parameter in its own units, e.g. --set in=3dB,
                         --set weight=0.35, --set limiter_enabled=on
                         (repeatable; see --list-parameters)
  --preset NAME|FILE     load a factory preset (see --list-presets; any case)
                         or a .vstpreset file, before --state and --set
  --state FILE           load a state saved with --save-state, before --set
  --save-preset FILE     save the settings as a .vstpreset
  --save-state FILE      save the settings as the plug-in's own state blob
  --target-lufs L        master to integrated loudness L (EBU R 128), -60..0:
                         switches the limiter on and searches its threshold
  --ceiling C            true-peak ceiling in dBTP, -20..0 (default: none;
                         -1 with --target-lufs): the waveform a converter
                         reconstructs from the written file, and BS.1770's
                         4x true peak, stay at or below it
  --ceiling-mode M       how: limit (a true-peak limiter after the plug-in,
                         the default) or trim (one constant gain)
  --best-effort          with --target-lufs: write the closest master when
                         the target is out of reach (default: write nothing)
  --report PATH.png      draw a report picture of the master (with several
                         outputs: one beside each, named after it; with
                         --album also album.png beside them)
  --gain-reduction       measure the limiter's gain reduction for the summary
                         (one more render, beside the first; --report does)
  --album                master the inputs as one album: one setting, and
                         with --target-lufs one threshold and one trim that
                         bring the album as a whole to the target
  --gapless              --album, with the inputs rendered as one continuous
                         stream and cut at their boundaries to the sample
  --bits 16|24|32        output bit depth (default 24; 32 is float)
  --no-dither            round 16- and 24-bit files without TPDF dither
  --float                32-bit float output (WAV only)
  --format wav|aiff|flac type of the outputs the tool names (default wav)
  --block N              host block size, 1..65536 (default 512)
  -j, --jobs N           render N files at once, one plug-in instance each
  --json                 print each summary as one JSON line
  --demo                 render the demo programme
  --list-parameters      list parameter ids, ranges and defaults
  --list-presets         list the factory presets
  -h, --help             show this text
)";
}
} // namespace velvet::render
