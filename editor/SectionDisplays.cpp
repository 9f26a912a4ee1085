#include "editor/DisplayDrawing.h"
#include "editor/PanelFont.h"
#include "editor/PanelLayout.h"

#include <cmath>

namespace velvet::displays
{
namespace
{
    float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }

    /** A colour at an alpha clamped to 0..1. */
    juce::Colour withAlpha (juce::uint32 argb, float alpha) noexcept
    {
        return juce::Colour (argb).withAlpha (clamp01 (alpha));
    }

    /** Narrows the clip to a pixel round what is about to be drawn. The
        renderer lays out every shape, clip outline and turned picture over
        the whole of the clip's bounds before cutting it down, which for the
        small pieces of a display costs far more than drawing them; the
        pixels come out the same as long as the clip cuts nothing drawn. */
    void clipAround (juce::Graphics& g, juce::Rectangle<float> drawn)
    {
        g.reduceClipRegion (drawn.expanded (1.0f).getSmallestIntegerContainer());
    }

    void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> box, float opacity)
    {
        if (! image.isValid() || box.isEmpty())
            return;

        g.setOpacity (clamp01 (opacity));
        g.drawImage (image, box, juce::RectanglePlacement::stretchToFit);
    }

    /** The leading spot of the group in the sunspot mask (pixels of the
        110 x 76 mask as made): its circle holds none of the follower or the
        pores. */
    const juce::Rectangle<float> sunspotLeader { 8.0f, 12.0f, 52.0f, 52.0f };

    /** The leader in a mask scaled to another size. */
    juce::Rectangle<float> sunspotLeaderIn (const juce::Image& mask)
    {
        return sunspotLeader.transformedBy (juce::AffineTransform::scale ((float) mask.getWidth() / 110.0f,
                                                                          (float) mask.getHeight() / 76.0f));
    }

    /** The round part source (image pixels) of an image, stretched over box. */
    void drawPart (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> source,
                   juce::Rectangle<float> box, float opacity)
    {
        if (! image.isValid() || box.isEmpty() || source.isEmpty())
            return;

        const juce::Graphics::ScopedSaveState part (g);
        juce::Path round;
        round.addEllipse (box);
        g.reduceClipRegion (round);
        g.setOpacity (clamp01 (opacity));
        g.drawImageTransformed (image, juce::AffineTransform::translation (-source.getX(), -source.getY())
                                           .scaled (box.getWidth() / source.getWidth(), box.getHeight() / source.getHeight())
                                           .translated (box.getX(), box.getY()));
    }

    /** Lays the panel's light, from the upper left, over a picture drawn into
        box under the rotation turn (already applied to g): the light stays put
        while the picture turns, and falls only on the picture's opaque parts. */
    void lightTurningPiece (juce::Graphics& g, const juce::Image& piece, juce::Rectangle<float> box,
                            const juce::AffineTransform& turn)
    {
        const auto back = turn.inverted();
        const auto c = box.getCentre();
        const auto r = 0.5f * box.getWidth();
        const auto at = [&] (float dx, float dy) { return c.translated (dx * r, dy * r).transformedBy (back); };

        // One radial light: brightest toward the upper left of the flange,
        // falling off across the reel into shade at the lower right.
        juce::ColourGradient light (juce::Colour (0x60fffbf0), at (-0.45f, -0.48f),
                                    juce::Colour (0xa0000000), at (-0.45f + 1.75f, -0.48f), true);
        light.addColour (0.2, juce::Colour (0x26fffbf0));
        light.addColour (0.42, juce::Colour (0x00ffffff));
        light.addColour (0.55, juce::Colour (0x00000000));
        g.setGradientFill (light);
        g.drawImage (piece, box, juce::RectanglePlacement::stretchToFit, true);

        // The rolled rim catching the light at the upper left.
        juce::Path rim;
        rim.addCentredArc (c.x, c.y, 0.92f * r, 0.92f * r, 0.0f, -2.2f, -0.9f, true);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xd0fffdf4), at (-0.62f, -0.62f),
                                                 juce::Colour (0x00fffdf4), at (-0.62f + 0.55f, -0.62f), true));
        g.strokePath (rim, juce::PathStrokeType (0.045f * r, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), back);
    }

    juce::Rectangle<float> design (layout::DesignRect r, juce::Rectangle<int> window)
    {
        return layout::designRect (r, window.getWidth(), window.getHeight()).toFloat();
    }

    /** A radial glow from colour at the centre to transparent at the box's right edge. */
    void fillGlow (juce::Graphics& g, juce::Rectangle<float> box, juce::Point<float> centre,
                   juce::Colour inner, juce::Colour outer)
    {
        g.setGradientFill (juce::ColourGradient (inner, centre, outer, { box.getRight(), centre.y }, true));
        g.fillEllipse (box);
    }

    //==============================================================================
    // BODY: the plate swells with the low end on the beat.
    void drawBody (juce::Graphics& g, juce::Rectangle<float> p, float a, float on,
                   const AnimationState& s, const Pictures& pictures)
    {
        const auto k = a * s.bodyPulse;
        const auto c = p.getCentre();
        const auto pw = p.getWidth() * (0.64f + 0.36f * a + 0.065f * k);
        const auto ph = p.getHeight() * (0.84f + 0.16f * a + 0.045f * k);
        const juce::Rectangle<float> piece (c.x - pw * 0.5f, c.y - ph * 0.5f, pw, ph);

        if (a > 0.0f)
        {
            const auto glow = piece.expanded (0.13f * p.getWidth() * a);
            fillGlow (g, glow, c, withAlpha (0xffff991c, (0.11f * k + 0.095f) * a * a * on), juce::Colour (0x00ff991c));
        }

        drawStretched (g, pictures.platePieces[bodyDisplay], piece, (0.22f + 0.78f * a) * on);
    }

    //==============================================================================
    // TAPE: two turning reels and two VU lamps.
    void drawTape (juce::Graphics& g, juce::Rectangle<int> window, float a, float on,
                   const AnimationState& s, const Pictures& pictures)
    {
        for (size_t j = 0; j < 2; ++j)
        {
            const auto reel = design (layout::reelBoxes[j], window);
            const juce::Graphics::ScopedSaveState turned (g);
            const auto turn = juce::AffineTransform::rotation (s.reelAngle, reel.getCentreX(), reel.getCentreY());
            g.addTransform (turn);

            if (pictures.reelPieces[j].isValid())
            {
                g.drawImage (pictures.reelPieces[j], reel, juce::RectanglePlacement::stretchToFit);
                lightTurningPiece (g, pictures.reelPieces[j], reel, turn);
            }
        }

        const auto brightness = clamp01 ((0.42f * s.beatPulse + 0.58f * s.levelSmoothed) * a * 1.8f) * on;

        for (const auto& lampRect : layout::tapeLamps)
        {
            const auto q = design (lampRect, window);
            const auto inset = 0.19f * q.getWidth();
            const auto hole = q.withSizeKeepingCentre (juce::jmax (0.0f, q.getWidth() - 2.0f * inset),
                                                       juce::jmax (0.0f, q.getHeight() - 2.0f * inset));
            g.setColour (withAlpha (0xff362719, on));
            g.fillEllipse (hole);
            drawStretched (g, pictures.lampUnlit, q, on);
            drawStretched (g, pictures.lampLit, q, brightness);
        }
    }

    //==============================================================================
    // SHEEN: a turning sun whose film runs faster with the highs.
    float sunWarmth (float a) noexcept { return a * a * (3.0f - 2.0f * a); }

    /** The box the sun's film is drawn into (before its rotation). */
    juce::Rectangle<float> sunBox (juce::Rectangle<float> p, float a) noexcept
    {
        const auto c = p.getCentre();
        const auto diameter = (0.22f + (sunDiameterAtFull - 0.22f) * sunWarmth (a)) * p.getHeight();
        return { c.x - diameter * 0.5f, c.y - diameter * 0.5f, diameter, diameter };
    }

    /** The sun's glow, round its box: larger with the amount and the highs. */
    float glowStrength (float a, float high) noexcept { return (0.45f + 0.55f * high) * a; }
    juce::Rectangle<float> glowBox (juce::Rectangle<float> sun, float q) noexcept
    {
        return sun.expanded ((0.08f + 0.14f * q) * sun.getWidth());
    }

    /** Where the film's frames are drawn: the sun's box turned by the
        sun's rotation (its corners are transparent, but they are drawn). */
    juce::Rectangle<float> turnedSunBox (juce::Rectangle<float> p, float a, float rotation) noexcept
    {
        const auto sun = sunBox (p, a);
        return sun.transformedBy (juce::AffineTransform::rotation (rotation, sun.getCentreX(), sun.getCentreY()));
    }

    void drawSheen (juce::Graphics& g, juce::Rectangle<float> p, float a, float on,
                    const AnimationState& s, const Pictures& pictures)
    {
        if (a <= 0.0f)
            return;

        const auto c = p.getCentre();
        const auto e = std::pow (a, 0.82f) * on;
        const auto warmth = sunWarmth (a);
        const auto sun = sunBox (p, a);
        const auto diameter = sun.getWidth();

        const auto glowColour = juce::Colour (0xffffdf93).interpolatedWith (juce::Colour (0xffff3614), warmth);
        const auto q = glowStrength (a, s.highSmoothed);
        const auto glow = glowBox (sun, q);

        {
            const juce::Graphics::ScopedSaveState glowing (g);
            clipAround (g, glow);
            fillGlow (g, glow, c, glowColour.withAlpha (clamp01 ((0.32f + 0.45f * q) * e)), glowColour.withAlpha (0.0f));
        }

        {
            const juce::Graphics::ScopedSaveState turned (g);
            clipAround (g, turnedSunBox (p, a, s.sunRotation));
            g.addTransform (juce::AffineTransform::rotation (s.sunRotation, c.x, c.y));

            // A small sun draws from the half-size film, so that no frame
            // shrinks by more than half.
            const auto small = pictures.halfSunFrames[0].isValid()
                            && diameter <= (float) pictures.halfSunFrames[0].getWidth();
            const auto& film = small ? pictures.halfSunFrames : pictures.sunFrames;
            const auto& paleFilm = small ? pictures.halfPaleSunFrames : pictures.paleSunFrames;

            const auto drawFrame = [&] (int frame, float weight)
            {
                if (warmth < 0.999f)
                    drawStretched (g, paleFilm[(size_t) frame], sun, weight);

                if (warmth > 0.0f)
                    drawStretched (g, film[(size_t) frame], sun, warmth * weight);
            };

            // Frames 4..35 run as the position goes 0..32, cross-fading between
            // neighbours; frames 0..3 fade in over the last four positions so
            // that the loop back to frame 4 does not jump.
            const auto f = juce::jlimit (0.0f, 32.0f, s.sunFrame);
            const auto n = juce::jmin (31, (int) f);
            drawFrame (n + 4, e);

            if (n < 31)
                drawFrame (n + 5, (f - (float) n) * e);

            if (f > 28.0f)
                drawFrame (n - 28, (f - 28.0f) * 0.25f * e);
        }

        const juce::Graphics::ScopedSaveState spots (g);
        const auto face = sun.withSizeKeepingCentre (0.85f * diameter, 0.85f * diameter);
        juce::Path disc;
        disc.addEllipse (face);
        clipAround (g, face);
        g.reduceClipRegion (disc);

        const auto r = 0.425f * diameter;

        for (int j = 0; j < 3; ++j)
        {
            const auto theta = 1.57f * (float) j + s.spotAngle;
            const auto facing = std::cos (theta);

            if (facing <= 0.0f)
                continue; // behind the sun

            const auto z = j == 0 ? 1.0f : 0.46f + 0.06f * (float) j;
            const auto height = 0.3f * r * z;
            // The small spots show only the group's leading spot: the whole
            // group squeezed that small reads as a letter, not a sunspot.
            const auto width = j == 0 ? 0.45f * r * facing * z : 0.3f * r * facing * z;
            const juce::Rectangle<float> spot (c.x + 0.86f * r * std::sin (theta) - width * 0.5f,
                                               c.y + (0.23f - 0.34f * (float) j) * r - height * 0.5f,
                                               width, height);

            if (j == 0)
                drawStretched (g, pictures.sunspotMask, spot, 0.9f * e);
            else
                drawPart (g, pictures.sunspotMask, sunspotLeaderIn (pictures.sunspotMask), spot, 0.9f * e);
        }
    }

    //==============================================================================
    // ATTACK: an oscilloscope trace of the recent programme.
    void drawAttack (juce::Graphics& g, juce::Rectangle<float> p, float a, float on,
                     const AnimationState& s, const AnalysisReader::History& history)
    {
        const auto lx = p.getX() + 0.035f * p.getWidth();
        const auto iw = 0.93f * p.getWidth();
        const auto ih = 0.66f * p.getHeight();
        const auto cy = p.getY() + 0.5f * p.getHeight();

        g.setOpacity (1.0f);
        g.setColour (withAlpha (0xffffbd65, 0.14f * on));
        g.drawHorizontalLine (juce::roundToInt (cy), lx, lx + iw);

        if (s.levelSmoothed < 0.003f)
            return;

        auto peak = 0.0f;

        for (auto x : history)
            peak = juce::jmax (peak, std::abs (x));

        // Quiet material is not blown up to full height: a peak below 0.1
        // is scaled as 0.1.
        const auto scale = (0.5f + 0.42f * a) / juce::jmax (peak, 0.1f);
        const auto last = (float) (history.size() - 1);
        juce::Path trace;

        for (size_t k = 0; k < history.size(); ++k)
        {
            const auto u = (float) k / last;
            const auto taper = juce::jmin (1.0f, 12.0f * juce::jmin (u, 1.0f - u));
            const auto v = juce::jlimit (-1.0f, 1.0f, scale * history[k]);
            const juce::Point<float> point (lx + iw * u, cy - taper * v * ih * 0.48f);

            if (k == 0)
                trace.startNewSubPath (point);
            else
                trace.lineTo (point);
        }

        const auto l = clamp01 (1.65f * s.levelSmoothed) * on;
        g.setColour (withAlpha (0xffff8a28, (0.12f + 0.16f * s.transient) * l));
        g.strokePath (trace, juce::PathStrokeType (4.3f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        g.setColour (withAlpha (0xffffce72, l));
        g.strokePath (trace, juce::PathStrokeType (1.15f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    //==============================================================================
    // DENSITY: 72 glowing particles on a turning Fibonacci sphere.
    struct Sphere
    {
        static constexpr int particles = 72;

        Sphere (juce::Rectangle<float> p, float amount, const AnimationState& s) noexcept
            : c (p.getCentre()), h (p.getHeight()), a (amount), d ((0.35f + 0.65f * a) * s.beatDecay),
              radius ((0.42f - 0.13f * a + 0.14f * d) * h), phi (s.densityAngle),
              sinPhi (std::sin (phi)), cosPhi (std::cos (phi)) {}

        struct Particle
        {
            juce::Rectangle<float> core;
            float z;
        };

        Particle particle (int k) const noexcept
        {
            constexpr float goldenAngle = 2.399963f;
            const auto py0 = 1.0f - ((float) k + 0.5f) * 2.0f / (float) particles;
            const auto ring = std::sqrt (1.0f - py0 * py0);
            const auto psi = goldenAngle * (float) k;
            const auto sinPsi = std::sin (psi);
            const auto cosPsi = std::cos (psi);
            const auto z = ring * (sinPsi * cosPhi + cosPsi * sinPhi);
            const auto sx = ring * (cosPsi * cosPhi - sinPsi * sinPhi);
            const auto twinkle = 0.93f + 0.07f * std::sin (2.0f * phi + 1.7f * (float) k);
            const auto perspective = 1.0f / (1.0f - 0.25f * z);
            const auto size = (0.017f + 0.011f * a + 0.008f * d) * h * perspective;

            return { { c.x + sx * radius * 1.2f * perspective * twinkle - size * 0.5f,
                       c.y + py0 * radius * perspective * twinkle - size * 0.5f,
                       size, size },
                     z };
        }

        /** A particle's halo around its core. */
        static juce::Rectangle<float> halo (juce::Rectangle<float> core) noexcept { return core.expanded (0.64f * core.getWidth()); }

        juce::Point<float> c;
        float h, a, d, radius, phi, sinPhi, cosPhi;
    };

    void drawDensity (juce::Graphics& g, juce::Rectangle<float> p, float a, float on, const AnimationState& s)
    {
        if (a <= 0.0f)
            return;

        const Sphere sphere (p, a, s);
        const auto vb = (0.25f + 0.75f * a) * on;
        const auto vg = 0.23f * sphere.d + 0.12f;

        g.setOpacity (1.0f);

        // One path for all 144 ellipses (Graphics::fillEllipse makes a new
        // one each time), each filled inside a clip just round it.
        juce::Path ellipse;
        const auto fillEllipse = [&] (juce::Rectangle<float> box)
        {
            const juce::Graphics::ScopedSaveState particle (g);
            clipAround (g, box);
            ellipse.clear();
            ellipse.addEllipse (box);
            g.fillPath (ellipse);
        };

        for (int k = 0; k < Sphere::particles; ++k)
        {
            const auto [core, z] = sphere.particle (k);
            const auto v = (0.58f + 0.31f * z + 0.11f * sphere.d) * vb;
            g.setColour (withAlpha (0xffff8326, vg * v));
            fillEllipse (Sphere::halo (core));
            g.setColour (juce::Colour (0xffffcc73).interpolatedWith (juce::Colour (0xfffff0c7), clamp01 (0.6f * (z + sphere.d)))
                             .withAlpha (clamp01 (v)));
            fillEllipse (core);
        }
    }
}

juce::Rectangle<int> driftArea (const SectionView& view, const AnimationState& s)
{
    const auto p = view.plate.toFloat();
    const auto a = clamp01 (view.amount);

    if (view.plate.isEmpty() || a <= 0.0f)
        return {};

    // Everything a resting display draws is taken in whole, so that it is
    // drawn exactly as in a paint of the whole panel: the renderer's
    // outlines stop a 256th of a pixel inside the right edge of the area
    // being painted, and it steps across a turned picture from where the
    // area cuts it. The sun's turned frames hold its spots; its glow does not
    // move, but lies partly outside them.
    if (view.section == sheenDisplay)
        return turnedSunBox (p, a, s.sunRotation).getUnion (glowBox (sunBox (p, a), glowStrength (a, s.highSmoothed)))
                                                 .expanded (1.0f).getSmallestIntegerContainer().getIntersection (view.plate);

    if (view.section != densityDisplay)
        return {};

    const Sphere sphere (p, a, s);
    juce::Rectangle<float> covered;

    for (int k = 0; k < Sphere::particles; ++k)
    {
        const auto halo = Sphere::halo (sphere.particle (k).core);
        covered = k == 0 ? halo : covered.getUnion (halo);
    }

    // A pixel more on every side for the edges' anti-aliasing.
    return covered.expanded (1.0f).getSmallestIntegerContainer().getIntersection (view.plate);
}

void drawSection (juce::Graphics& g, const SectionView& view, const AnimationState& s,
                  const AnalysisReader::History& history, const Pictures& pictures, const juce::Font& offFont)
{
    if (view.plate.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (view.plate);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto p = view.plate.toFloat();
    const auto a = clamp01 (view.amount);
    const auto on = clamp01 (view.on);

    if (on > 0.001f)
    {
        g.setOpacity (on);

        switch (view.section)
        {
            case bodyDisplay:    drawBody (g, p, a, on, s, pictures); break;
            case tapeDisplay:    drawTape (g, view.window, a, on, s, pictures); break;
            case sheenDisplay:   drawSheen (g, p, a, on, s, pictures); break;
            case attackDisplay:  drawAttack (g, p, a, on, s, history); break;
            case densityDisplay: drawDensity (g, p, a, on, s); break;
            case numSectionDisplays: break;
        }
    }

    if (on < 0.999f)
    {
        g.setOpacity (1.0f);
        g.setColour (withAlpha (0xffa9a9a9, 1.0f - on));
        drawCrispText (g, "OFF", view.plate.toFloat(), offFont);
    }
}
} // namespace velvet::displays
