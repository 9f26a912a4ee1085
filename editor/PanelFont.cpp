#include "editor/PanelFont.h"

#include <BinaryData.h>

namespace velvet
{
juce::Typeface::Ptr panelTypeface()
{
    // Typeface is reference-counted and outlives every editor.
    static const juce::Typeface::Ptr typeface = []
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource ("LiberationSansBold_ttf", size);
        return data != nullptr && size > 0 ? juce::Typeface::createSystemTypefaceFor (data, (size_t) size)
                                           : juce::Typeface::Ptr();
    }();

    return typeface;
}

juce::Font panelFont (float height)
{
    if (auto typeface = panelTypeface())
        return juce::Font (typeface).withHeight (height);

    return juce::Font ("Arial", height, juce::Font::bold);
}
} // namespace velvet
