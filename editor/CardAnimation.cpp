#include "editor/AnimationSteps.h"
#include "editor/DisplayDrawing.h"

namespace velvet::displays
{
namespace
{
    float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }
    float ease (float x) noexcept { return smootherstep (clamp01 (x)); }

    /** Where and how a card image lies: shift in card sizes, tilt 0..1 (the
        top leaning away), rotation in radians, opacity, a settling squash and
        how strongly it casts its shadow (0..1). */
    struct Pose
    {
        float shiftX = 0.0f, shiftY = 0.0f, tilt = 0.0f, rotation = 0.0f, opacity = 1.0f, squash = 0.0f, shadow = 1.0f;
    };

    void drawShadow (juce::Graphics& g, juce::Rectangle<float> cardBox, juce::Rectangle<float> flat, const Pose& pose)
    {
        const auto w = cardBox.getWidth();
        // Light from the upper left, as on the plate: at rest the card lies
        // on the plate and casts a narrow contact shadow down and to the right,
        // as the knobs and the display plates do; lifted by the turn, the
        // shadow moves out and softens a little with the tilt, so it grows
        // and shrinks with the card instead of appearing at full size.
        const auto lift = pose.tilt;
        const juce::Rectangle<float> base (flat.getX() + (0.018f + 0.03f * lift) * w,
                                           flat.getY() + (0.024f + 0.03f * lift) * w,
                                           flat.getWidth(), flat.getHeight());
        const auto spread = (0.011f + 0.01f * lift) * w;

        for (int layer = 3; layer >= 0; --layer)
        {
            const auto grow = spread * (float) layer / 3.0f;
            g.setColour (juce::Colour (0xff402611).withAlpha (clamp01 ((0.17f - 0.03f * (float) layer) * pose.shadow)));
            g.fillRoundedRectangle (base.expanded (grow), grow + 0.06f * w);
        }
    }

    /** Where a tilted card's side edges cross the height e (0 top .. 1
        bottom) of the picture: the tilt lifts the upper part, which narrows,
        shifts left and moves down, giving a perspective lean. */
    struct Edge { float half, shift, y; };

    Edge edgeAt (juce::Rectangle<float> flat, float tilt, float e) noexcept
    {
        const auto te = (1.0f - e) * tilt;
        return { (1.0f - 0.11f * te) * flat.getWidth() * 0.5f,
                 0.036f * flat.getWidth() * te,
                 flat.getY() + (e + 0.11f * te * te) * flat.getHeight() };
    }

    /** One horizontal band of a tilted card, from picture height a0 to a1.
        The band is a trapezoid, which no affine map of the picture matches:
        the picture is laid along the band's centre line at the band's widest,
        so that it covers the band. The band's clip reaches a little beyond
        the card's sides (the card's outline, clipped once around all bands,
        forms the side edges) and overlap pixels down over the next band,
        which is drawn after it, so that no hairline of the plate shows
        between bands and no side pixel is drawn twice. */
    void drawStrip (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> flat,
                    float cx, float tilt, float a0, float a1, float overlap)
    {
        const auto top = edgeAt (flat, tilt, a0);
        const auto bottom = edgeAt (flat, tilt, a1);
        const auto half = juce::jmax (top.half, bottom.half);
        constexpr float beyond = 3.0f;

        juce::Path band;
        band.startNewSubPath (cx - half - beyond - top.shift, top.y);
        band.lineTo (cx + half + beyond - top.shift, top.y);
        band.lineTo (cx + half + beyond - bottom.shift, bottom.y + overlap);
        band.lineTo (cx - half - beyond - bottom.shift, bottom.y + overlap);
        band.closeSubPath();

        // The picture reaches just past the outline, so that only the outline
        // shapes the side edges.
        const auto wide = half + 0.6f;
        const auto wi = (float) image.getWidth();
        const auto hi = (float) image.getHeight();
        const auto transform = juce::AffineTransform::fromTargetPoints (
            0.0f, hi * a0, cx - wide - top.shift, top.y,
            wi, hi * a0, cx + wide - top.shift, top.y,
            0.0f, hi * a1, cx - wide - bottom.shift, bottom.y);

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

        // The card's outline through every band's corners: its sides, drawn
        // once, anti-aliased as one straight line each.
        juce::Path outline;
        for (int j = 0; j <= strips; ++j)
        {
            const auto e = edgeAt (flat, pose.tilt, (float) j / strips);
            const juce::Point<float> left (cx - e.half - e.shift, e.y);
            if (j == 0)
                outline.startNewSubPath (left);
            else
                outline.lineTo (left);
        }
        for (int j = strips; j >= 0; --j)
        {
            const auto e = edgeAt (flat, pose.tilt, (float) j / strips);
            outline.lineTo (cx + e.half - e.shift, e.y);
        }
        outline.closeSubPath();
        g.reduceClipRegion (outline);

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
    // The two cross-fade over a fifth of the turn, so the old face shows
    // faintly through the new back as it arrives. The new card's shadow
    // comes in more slowly than the card itself while the old one's leaves
    // with its card, so the shadow under the pair never jumps.
    const auto d = ease (p / 0.45f);

    if (d < 1.0f)
    {
        const auto fade = 1.0f - ease ((p - 0.19f) / 0.26f);
        drawCardImage (g, from, cardBox, { -0.2f * d, -0.15f * d, 0.84f * d, -0.095f * d, fade, 0.0f, fade });
    }

    if (p > 0.2f)
    {
        const auto v = 1.0f - ease ((p - 0.2f) / 0.52f);
        drawCardImage (g, to, cardBox, { 0.19f * v, -0.11f * v, 1.0f - ease ((p - 0.3f) / 0.52f), 0.085f * v,
                                         ease ((p - 0.2f) / 0.2f),
                                         ease ((p - 0.74f) / 0.075f) * (1.0f - ease ((p - 0.82f) / 0.18f)),
                                         ease ((p - 0.2f) / 0.25f) });
    }
}
} // namespace velvet::displays
