#include "editor/AnimationSteps.h"
#include "editor/DisplayDrawing.h"

namespace velvet::displays
{
namespace
{
    float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }
    float ease (float x) noexcept { return smootherstep (clamp01 (x)); }

    /** Where and how a card image lies: shift in card sizes, tilt 0..1 (the
        top leaning away), rotation in radians, opacity and a settling squash. */
    struct Pose
    {
        float shiftX = 0.0f, shiftY = 0.0f, tilt = 0.0f, rotation = 0.0f, opacity = 1.0f, squash = 0.0f;
    };

    void drawShadow (juce::Graphics& g, juce::Rectangle<float> cardBox, juce::Rectangle<float> flat, const Pose& pose)
    {
        const auto w = cardBox.getWidth();
        const auto h = cardBox.getHeight();
        const juce::Rectangle<float> base (flat.getX() + 0.026f * w + 0.07f * w * pose.tilt,
                                           flat.getY() + 0.026f * w + 0.8f + 0.065f * h * pose.tilt,
                                           juce::jmax (0.0f, flat.getWidth() - 0.052f * w),
                                           juce::jmax (0.0f, flat.getHeight() - 0.052f * w));

        // A soft shadow down and to the right of the card (the light comes
        // from the upper left), deep enough to lift the card off the plate.
        for (int layer = 3; layer >= 0; --layer)
        {
            const auto grow = (0.6f + 0.66f * pose.tilt) * (float) layer;
            g.setColour (juce::Colour (0xff402611).withAlpha (clamp01 ((0.15f - 0.02f * (float) layer) * pose.opacity)));
            g.fillRoundedRectangle (base.expanded (grow), grow + 4.0f);
        }
    }

    /** One horizontal band of a tilted card: the band's top and bottom edges
        narrow and shift by how far the tilt lifts them, giving a perspective
        lean. overlap extends the band down over the next one, which is drawn
        after it, so that no hairline of the plate shows between bands. */
    void drawStrip (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> flat,
                    float cx, float tilt, float a0, float a1, float overlap)
    {
        const auto halfWidth = flat.getWidth() * 0.5f;

        struct Edge { float half, shift, y; };
        const auto edge = [&] (float e)
        {
            const auto te = (1.0f - e) * tilt;
            return Edge { (1.0f - 0.11f * te) * halfWidth,
                          0.036f * flat.getWidth() * te,
                          flat.getY() + (e + 0.11f * te * te) * flat.getHeight() };
        };
        const auto top = edge (a0);
        const auto bottom = edge (a1);

        juce::Path band;
        band.startNewSubPath (cx - top.half - top.shift, top.y);
        band.lineTo (cx + top.half - top.shift, top.y);
        band.lineTo (cx + bottom.half - bottom.shift, bottom.y + overlap);
        band.lineTo (cx - bottom.half - bottom.shift, bottom.y + overlap);
        band.closeSubPath();

        const auto wi = (float) image.getWidth();
        const auto hi = (float) image.getHeight();
        const auto transform = juce::AffineTransform::fromTargetPoints (
            0.0f, hi * a0, cx - top.half - top.shift, top.y,
            wi, hi * a0, cx + top.half - top.shift, top.y,
            0.0f, hi * a1, cx - bottom.half - bottom.shift, bottom.y);

        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (band);
        g.drawImageTransformed (image, transform);
    }

    void drawCardImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> cardBox, const Pose& pose)
    {
        const auto w = cardBox.getWidth();
        const auto h = cardBox.getHeight();
        const auto cx = cardBox.getX() + w * 0.5f + w * pose.shiftX;
        const auto cy = cardBox.getY() + h * 0.5f + h * pose.shiftY;
        const auto ww = w * (1.0f - 0.008f * pose.squash);
        const auto hh = h * (1.0f - 0.01f * pose.squash);
        const juce::Rectangle<float> flat (cx - ww * 0.5f, cy - hh * 0.5f, ww, hh);

        if (! image.isValid())
            return;

        drawShadow (g, cardBox, flat, pose);

        const juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (clamp01 (pose.opacity));
        g.addTransform (juce::AffineTransform::rotation (pose.rotation, cx, cy));

        if (pose.tilt < 0.001f)
        {
            g.drawImage (image, flat, juce::RectanglePlacement::stretchToFit);
            return;
        }

        // The bands are drawn opaque into one layer that takes the card's
        // opacity as a whole: overlapping bands then leave no seams, and a
        // fading card fades evenly.
        constexpr int strips = 7;
        g.setOpacity (1.0f);
        g.beginTransparencyLayer (clamp01 (pose.opacity));

        for (int j = 0; j < strips; ++j)
            drawStrip (g, image, flat, cx, pose.tilt, (float) j / strips, (float) (j + 1) / strips,
                       j + 1 < strips ? 1.0f : 0.0f);

        g.endTransparencyLayer();
    }
}

void drawCard (juce::Graphics& g, juce::Rectangle<float> cardBox, juce::Rectangle<int> cardArea,
               float t, const juce::Image& cardFace, const juce::Image& cardBack)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (cardArea);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto sinceTurn = t - cardCycle::turnStart;
    const auto turningToBack = sinceTurn < cardCycle::turnBackStart - cardCycle::turnStart;
    const auto& from = turningToBack ? cardFace : cardBack;
    const auto& to = turningToBack ? cardBack : cardFace;
    const auto p = turningToBack ? sinceTurn / cardCycle::turnLength
                                 : (t - cardCycle::turnBackStart) / cardCycle::turnLength;

    if (p <= 0.0f)
    {
        drawCardImage (g, from, cardBox, {});
        return;
    }

    if (p >= 1.0f)
    {
        drawCardImage (g, to, cardBox, {});
        return;
    }

    // The old card slides up and left, leans back and fades; the new one
    // slides in from the right, straightens and settles with a slight squash.
    // The new card is opaque almost at once, so it lies on top of the old
    // one instead of two ghosts showing through each other.
    const auto d = ease (p / 0.45f);

    if (d < 1.0f)
        drawCardImage (g, from, cardBox, { -0.2f * d, -0.15f * d, 0.84f * d, -0.095f * d,
                                           1.0f - ease ((p - 0.19f) / 0.26f), 0.0f });

    if (p > 0.2f)
    {
        const auto v = 1.0f - ease ((p - 0.2f) / 0.52f);
        drawCardImage (g, to, cardBox, { 0.19f * v, -0.11f * v, 1.0f - ease ((p - 0.3f) / 0.52f), 0.085f * v,
                                         ease ((p - 0.2f) / 0.08f),
                                         ease ((p - 0.74f) / 0.075f) * (1.0f - ease ((p - 0.82f) / 0.18f)) });
    }
}
} // namespace velvet::displays
