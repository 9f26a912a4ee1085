#include "plugin/VelvetPress.h"
#include "plugin/ParameterLayout.h"
#include "plugin/StateLimits.h"
#include "editor/ZarelEditor.h"

#include <cmath>
#include <set>

using namespace velvet;

namespace
{
/** True when an element, or one inside it, names an attribute twice. Such a
    document is not well-formed XML, yet the framework's parser keeps both
    attributes: the tree would read the first and save the last, so a project
    would come back different from what it showed. */
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    std::set<juce::String> names; // a megabyte can hold a hundred thousand attributes

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! names.insert (element.getAttributeName (i)).second)
            return true;

    for (const auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;

    return false;
}

/** Removes the elements whose value is NaN or infinite: the tree would hand
    such a value to its parameter as it is. Without its element a parameter
    keeps its current value, as for any element a document lacks. */
void dropNonFiniteValues (juce::ValueTree& restored)
{
    for (int i = restored.getNumChildren(); --i >= 0;)
    {
        const auto child = restored.getChild (i);

        if (child.hasProperty ("value") && ! std::isfinite ((double) child.getProperty ("value")))
            restored.removeChild (i, nullptr);
    }
}
} // namespace

VelvetPress::BusesProperties VelvetPress::busesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

VelvetPress::VelvetPress()
    : juce::AudioProcessor (busesProperties()),
      parameterTree (*this, nullptr, "VelvetPress", createParameterLayout())
{
}

VelvetPress::~VelvetPress() = default;

const juce::String VelvetPress::getName() const
{
    return JucePlugin_Name;
}

bool VelvetPress::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (in != out)
        return false;

    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* VelvetPress::createEditor()
{
    return new ZarelEditor ({ *this, parameterTree, &gainReduction, &analysis.record() });
}

const juce::String VelvetPress::getProgramName (int index)
{
    return index == 0 ? "Default" : juce::String();
}

void VelvetPress::setCurrentProgram (int index)
{
    if (index != 0)
        return;

    for (auto* parameter : getParameters())
    {
        const auto current = parameter->getValue();
        const auto target = parameter->getDefaultValue();

        if (std::isnan (current) || current != target)
            parameter->setValueNotifyingHost (target);
    }
}

void VelvetPress::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameterTree.copyState();

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelvetPress::setStateInformation (const void* data, int sizeInBytes)
{
    // A blob that cannot be read is ignored: the current settings stay.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > velvet::maxStateBytes)
        return;

    // The blob is "VC2!", a length and the document's text.
    if (! velvet::stateTextSafeToParse (data, (size_t) sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameterTree.state.getType()) || repeatsAnAttribute (*xml))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    dropNonFiniteValues (restored);
    keepParametersMissingFrom (restored);
    parameterTree.replaceState (restored);
}

void VelvetPress::keepParametersMissingFrom (juce::ValueTree& restored) const
{
    // A document that lacks some parameters (an older or hand-made one) must
    // leave them where they are. The tree would give a parameter without an
    // element its default, so each one gets an element holding its current
    // value, after the document's own elements and in id order.
    juce::StringArray missing;

    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (! restored.getChildWithProperty ("id", withId->paramID).isValid())
                missing.add (withId->paramID);

    missing.sort (false);

    for (const auto& id : missing)
    {
        juce::ValueTree element ("PARAM");
        element.setProperty ("id", id, nullptr);
        element.setProperty ("value", parameterTree.getRawParameterValue (id)->load(), nullptr);
        restored.appendChild (element, nullptr);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelvetPress();
}
