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

float capHeightShare (const juce::Font& font)
{
    // Measured on a tall "H" so that the outline's flattening does not matter.
    const auto measure = [] (const juce::Font& f)
    {
        constexpr float height = 100.0f;
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (f.withHeight (height), "H", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        const auto cap = outline.getBounds().getHeight() / height;
        return cap > 0.0f ? cap : 0.7f;
    };

    static const float panelShare = measure (panelFont (1.0f));

    if (panelTypeface() != nullptr && font.getTypefacePtr() == panelTypeface())
        return panelShare;

    return measure (font);
}

void drawCrispText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    const juce::Font& font, juce::Justification justification)
{
    if (text.isEmpty() || area.isEmpty() || font.getHeight() <= 0.0f)
        return;

    // Snap in device pixels, which differ from the component's units when
    // the window is scaled.
    const auto scale = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto snap = [scale] (float v) { return std::round (v * scale) / scale; };

    const auto share = capHeightShare (font);
    const auto cap = juce::jmax (1.0f, std::round (font.getHeight() * share * scale)) / scale;
    auto sized = font.withHeight (cap / share);

    // Small capitals get a little more room between letters, as hinted
    // fonts give them, so that a point or a narrow letter keeps a clear
    // pixel column on either side.
    const auto tracking = juce::jmax (0.0f, 0.18f * (9.0f - cap * scale)) / scale;
    const auto gaps = tracking * (float) juce::jmax (0, text.length() - 1);
    auto width = sized.getStringWidthFloat (text) + gaps;

    if (width > area.getWidth() && width > gaps)
    {
        const auto squeeze = juce::jmax (0.7f, (area.getWidth() - gaps) / (width - gaps));
        sized = sized.withHorizontalScale (sized.getHorizontalScale() * squeeze);
        width = sized.getStringWidthFloat (text) + gaps;
    }

    auto x = area.getX() + 0.5f * (area.getWidth() - width);

    if (justification.testFlags (juce::Justification::left))
        x = area.getX();
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - width;

    const auto baseline = snap (area.getCentreY() + 0.5f * cap);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (sized, text, snap (x), baseline);

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        auto& glyph = glyphs.getGlyph (i);
        const auto left = glyph.getLeft() + tracking * (float) i;
        glyph.moveBy (snap (left) - glyph.getLeft(), 0.0f);
    }

    glyphs.draw (g);
}
} // namespace velvet
