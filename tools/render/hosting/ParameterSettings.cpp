/*
 * Builds one list of parameter descriptions from the plug-in's table and uses it to parse ID=VALUE
 * text, to turn normalised values back into plain ones and to print the parameter list. Parsing
 * finds the id, reads the value as a switch or a number, checks a number against the range, snaps
 * it to a legal step and pairs it with its normalised form. Bad text ends in UsageError, while an
 * unknown id in the reverse conversion ends in RenderError.
 */
#include "hosting/ParameterSettings.h"
#include "common/RenderError.h"

#include "plugin/ParameterTable.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>
#include <cstdlib>

namespace velvet::render
{
namespace
{
    /** What the renderer needs to know of a parameter to validate a value. */
    struct KnownParameter
    {
        juce::String id, name, unit;
        bool isSwitch = false;
        // In plain units, with the step and skew that snapping and normalising use.
        juce::NormalisableRange<float> range { 0.0f, 1.0f };
        float defaultValue = 0.0f;
    };

    KnownParameter fromTableEntry (const FloatParameterSpec& entry, const char* unit)
    {
        return { entry.id, entry.name, unit, false,
                 juce::NormalisableRange<float> (entry.start, entry.end, entry.step, entry.skew),
                 entry.defaultValue };
    }

    KnownParameter fromSwitch (const char* id, const juce::String& name, bool defaultValue)
    {
        return { id, name, {}, true, juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f), defaultValue ? 1.0f : 0.0f };
    }

    /** Every host parameter in host order, read from the plug-in's own table so
        that no id or range is written down twice. */
    const std::vector<KnownParameter>& knownParameters()
    {
        // Built once on first use and not changed afterwards, so the pointers findKnown() hands
        // out stay valid.
        static const std::vector<KnownParameter> list = []
        {
            std::vector<KnownParameter> result;

            for (int slot = 0; slot < numSlots; ++slot)
            {
                const auto& entry = slotParameters[(size_t) slot];
                result.push_back (fromTableEntry (entry, slot == inputSlot || slot == outputSlot ? "dB" : ""));
            }

            // Relies on the slots from bodySlot to attackSlot being consecutive and each having a
            // section row.
            for (int slot = bodySlot; slot <= attackSlot; ++slot)
            {
                const auto& row = sectionForSlot (slot);
                result.push_back (fromSwitch (row.enabledId, juce::String (row.displayName) + " Enabled", true));
            }

            result.push_back (fromSwitch (ids::limiterEnabled, limiterEnabledName, limiterEnabledDefault));
            result.push_back (fromTableEntry (limiterThresholdSpec, "dB"));
            result.push_back (fromTableEntry (limiterReleaseSpec, ""));
            return result;
        }();

        return list;
    }

    const KnownParameter* findKnown (const juce::String& id)
    {
        for (const auto& p : knownParameters())
            if (p.id == id)
                return &p;

        return nullptr;
    }

    juce::String formatNumber (float v)
    {
        // Zeros are trimmed before the point, which shields the whole part: 10.000 becomes "10."
        // and then "10".
        return juce::String (v, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }

    juce::String rangeText (const KnownParameter& p)
    {
        if (p.isSwitch)
            return "on/off";

        auto text = formatNumber (p.range.start) + ".." + formatNumber (p.range.end);
        return p.unit.isEmpty() ? text : text + " " + p.unit;
    }

    bool parseSwitch (juce::String text, float& out)
    {
        text = text.trim().toLowerCase();

        if (text == "on" || text == "1" || text == "true" || text == "yes")  { out = 1.0f; return true; }
        if (text == "off" || text == "0" || text == "false" || text == "no") { out = 0.0f; return true; }
        return false;
    }

    bool parseNumber (juce::String text, const KnownParameter& p, double& out)
    {
        text = text.trim();

        if (p.unit == "dB" && text.endsWithIgnoreCase ("db"))
            text = text.dropLastCharacters (2).trim();

        // strtod reads nothing from an empty string and leaves `end` on the terminator, so without
        // this test an empty value, or a bare "dB" on a dB parameter, would pass as 0.
        if (text.isEmpty())
            return false;

        const auto utf8 = text.toStdString();
        char* end = nullptr;
        out = std::strtod (utf8.c_str(), &end);
        // The whole text must be consumed, which rejects "3x"; the finite test rejects "nan",
        // "inf" and overflow such as 1e999.
        return end != nullptr && *end == '\0' && std::isfinite (out);
    }
}

ParameterSetting parseParameterSetting (const juce::String& text)
{
    const auto equals = text.indexOfChar ('=');

    // Covers a missing equals sign (-1) and an empty id before it (0).
    if (equals <= 0)
        throw UsageError ("--set expects ID=VALUE, got '" + text.toStdString() + "'");

    const auto id = text.substring (0, equals).trim();
    const auto valueText = text.substring (equals + 1);
    const auto* known = findKnown (id);

    if (known == nullptr)
        throw UsageError ("unknown parameter id '" + id.toStdString() + "' (see --list-parameters)");

    const auto rangeMessage = [&] (const juce::String& what)
    {
        return UsageError ((what + " for '" + id + "': its range is " + rangeText (*known)).toStdString());
    };

    if (known->isSwitch)
    {
        float on = 0.0f;

        if (! parseSwitch (valueText, on))
            throw rangeMessage ("value '" + valueText + "' is not on or off");

        // For a switch the plain and the normalised value are the same 0 or 1.
        return { id, on, on };
    }

    double value = 0.0;

    if (! parseNumber (valueText, *known, value))
        throw rangeMessage ("value '" + valueText + "' is not a number");

    // Compared as double, so a value just past the end is not rounded to float onto the limit and
    // accepted. Input out of range is refused, not clamped.
    if (value < (double) known->range.start || value > (double) known->range.end)
        throw rangeMessage ("value " + valueText.trim() + " is out of range");

    const auto snapped = known->range.snapToLegalValue ((float) value);
    // The normalised value comes from the snapped one, so both describe the same step.
    return { id, snapped, known->range.convertTo0to1 (snapped) };
}

float plainValueOf (const juce::String& id, float normalised)
{
    // A switch turns on at 0.5; for the others the input is clamped first, so 1.2 reads as the top
    // of the range.
    if (const auto* known = findKnown (id))
        return known->isSwitch ? (normalised >= 0.5f ? 1.0f : 0.0f)
                               : known->range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));

    throw RenderError ("unknown parameter id '" + id.toStdString() + "'");
}

juce::StringArray describeParameters()
{
    juce::StringArray lines;

    for (const auto& p : knownParameters())
    {
        const auto defaultText = p.isSwitch ? juce::String (p.defaultValue >= 0.5f ? "on" : "off")
                                            : formatNumber (p.defaultValue);
        lines.add (p.id.paddedRight (' ', 19) + p.name.paddedRight (' ', 19)
                   + rangeText (p).paddedRight (' ', 16) + "default " + defaultText);
    }

    return lines;
}
} // namespace velvet::render
