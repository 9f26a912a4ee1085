// The panel's finish, checked on snapshots rendered without a window: knob
// pointers even along a diagonal, the resize grip drilled into the rack
// ear's flat, the card's index clear of its frame and its contact shadow,
// and a resize on screen that paints at once without a white pixel.
#include "PanelProbe.h"
#include "support/EditorProbe.h"

#include <gtest/gtest.h>

using namespace velvet;
using namespace velvet::testing;

namespace
{
float brightness (const juce::Image& image, float x, float y)
{
    return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y)).getPerceivedBrightness();
}

/** How much the brightest line through a pointer flickers from pixel to
    pixel along it: at each step along the pointer, the brightest pixel across
    it; then the mean distance of each such value from the mean of its
    neighbours one pixel either side. An even line scores near 0, a beaded one
    (lit, half lit, lit, ...) high. */
float beading (const juce::Image& shot, juce::Point<float> centre, float angle, float fromRadius, float toRadius)
{
    const juce::Point<float> along (std::sin (angle), -std::cos (angle));
    const juce::Point<float> across (-along.y, along.x);
    std::vector<float> ridge;

    for (auto r = fromRadius; r <= toRadius; r += 0.25f)
    {
        auto best = 0.0f;
        for (auto d = -1.5f; d <= 1.5f; d += 0.25f)
        {
            const auto p = centre + along * r + across * d;
            best = std::max (best, brightness (shot, p.x, p.y));
        }
        ridge.push_back (best);
    }

    constexpr size_t onePixel = 4;
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = onePixel; i + onePixel < ridge.size(); ++i, ++count)
        sum += std::abs (ridge[i] - 0.5f * (ridge[i - onePixel] + ridge[i + onePixel]));

    return count > 0 ? (float) (sum / (double) count) : 0.0f;
}
} // namespace

TEST (PanelFinish, KnobPointersAreEvenAlongADiagonalAtTheSmallestSize)
{
    PanelFixture f;
    f.panel->setSize (820, 273);
    f.panel->settle();

    auto& dial = f.panel->sectionDial (0);
    auto& motion = f.panel->sectionMotion (0);
    const auto rotary = dial.getRotaryParameters();
    const auto proportionAt = [&] (float angle) { return (angle - rotary.startAngleRadians) / (rotary.endAngleRadians - rotary.startAngleRadians); };
    const auto k = dial.knobRect + dial.getPosition().toFloat();

    const auto measure = [&] (float angle)
    {
        motion.proportionSmoothed = proportionAt (angle);
        return beading (f.panel->snapshot(), k.getCentre(), angle, 0.2f * k.getWidth(), 0.33f * k.getWidth());
    };

    const auto twoPi = juce::MathConstants<float>::twoPi;
    const auto straight = measure (twoPi);
    const auto diagonal = measure (twoPi + 0.25f * juce::MathConstants<float>::pi);
    const auto otherDiagonal = measure (twoPi - 0.25f * juce::MathConstants<float>::pi);

    std::cout << "[ pointer  ] upright " << straight << ", diagonals " << diagonal << " and " << otherDiagonal << std::endl;

    // A diagonal pointer may flicker a little more than an upright one, never
    // by whole pixels' worth of light.
    EXPECT_LT (diagonal, straight + 0.03f) << "upright " << straight;
    EXPECT_LT (otherDiagonal, straight + 0.03f) << "upright " << straight;
}

TEST (PanelFinish, ResizeGripIsDrilledIntoTheEarsFlatClearOfTheRolledEdge)
{
    for (int width : { 820, 1200, 1920 })
    {
        PanelFixture f;
        f.panel->setSize (width, width / 3);
        f.panel->settle();

        auto* grip = f.panel->cornerResizer();
        ASSERT_NE (grip, nullptr);
        ASSERT_TRUE (grip->isVisible());
        const auto withGrip = f.panel->snapshot();
        grip->setVisible (false);
        const auto without = f.panel->snapshot();

        const auto w = f.panel->getWidth(), h = f.panel->getHeight();
        // The plate's edge rolls off over 7 of the backdrop's 2172 pixels.
        const auto rolledEdge = 7.0f / 2172.0f * (float) w;
        int changed = 0, dark = 0, light = 0;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto a = withGrip.getPixelAt (x, y), b = without.getPixelAt (x, y);
                if (a == b)
                    continue;

                ++changed;
                EXPECT_TRUE (grip->getBounds().contains (x, y)) << x << ", " << y << " at " << width;
                EXPECT_LT ((float) x, (float) w - rolledEdge - 1.0f) << "on the rolled edge at " << width;
                EXPECT_LT ((float) y, (float) h - rolledEdge - 1.0f) << "on the rolled edge at " << width;

                const auto delta = a.getPerceivedBrightness() - b.getPerceivedBrightness();
                dark += delta < -0.15f ? 1 : 0;
                light += delta > 0.05f ? 1 : 0;
            }

        // Holes in shade and lips in the light: six dimples' worth of both.
        EXPECT_GE (dark, 12) << width;
        EXPECT_GE (light, 6) << width;
        EXPECT_LE (changed, 18 * 18) << width;
    }
}

TEST (PanelFinish, CardIndexKeepsClearOfTheFrameAtEverySize)
{
    for (int width : { 820, 1200, 1920 })
    {
        PanelFixture f;
        f.panel->setSize (width, width / 3);
        const auto& face = f.panel->sizedPictures().cardFace;
        ASSERT_TRUE (face.isValid());

        // The top-left quarter: the frame is red, the index near-black ink.
        const auto isInk = [&] (int x, int y)
        {
            const auto c = face.getPixelAt (x, y);
            return c.getAlpha() > 200 && c.getPerceivedBrightness() < 0.45f && c.getRed() < c.getGreen() + 40;
        };
        const auto isRed = [&] (int x, int y)
        {
            const auto c = face.getPixelAt (x, y);
            return c.getAlpha() > 200 && c.getRed() > c.getGreen() + 45;
        };

        juce::Rectangle<int> ink;
        for (int y = 0; y < face.getHeight() / 3; ++y)
            for (int x = 0; x < face.getWidth() / 3; ++x)
                if (isInk (x, y))
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

        ASSERT_FALSE (ink.isEmpty()) << width;

        // Between the ink and the frame, along the ink's middle row and
        // column, at least one pixel of plain stock.
        int frameLeft = -1, frameTop = -1;
        for (int x = ink.getX() - 1; x >= 0 && frameLeft < 0; --x)
            if (isRed (x, ink.getCentreY()))
                frameLeft = x;
        for (int y = ink.getY() - 1; y >= 0 && frameTop < 0; --y)
            if (isRed (ink.getCentreX(), y))
                frameTop = y;

        EXPECT_GE (ink.getX() - frameLeft - 1, 1) << "left gap at " << width;
        EXPECT_GE (ink.getY() - frameTop - 1, 1) << "top gap at " << width;
    }
}

TEST (PanelFinish, CardAtRestCastsAContactShadowDownAndRight)
{
    PanelFixture f;
    f.panel->setSize (1200, 400);
    f.panel->settle();
    f.panel->anim.cardClock = 5.0f;
    const auto shot = f.panel->snapshot();
    const auto bare = f.panel->scaledBackdrop;
    const auto card = f.panel->designRect (layout::cardBox);

    const auto darkening = [&] (int x, int y)
    {
        return bare.getPixelAt (x, y).getPerceivedBrightness() - shot.getPixelAt (x, y).getPerceivedBrightness();
    };

    // Just outside the right and the bottom edge, the plate is in shade; just
    // outside the left and the top edge, where the light comes from, it is not.
    EXPECT_GT (darkening (card.getRight() + 1, card.getCentreY()), 0.04f);
    EXPECT_GT (darkening (card.getCentreX(), card.getBottom() + 1), 0.04f);
    EXPECT_LT (std::abs (darkening (card.getX() - 2, card.getCentreY())), 0.01f);
    EXPECT_LT (std::abs (darkening (card.getCentreX(), card.getY() - 2)), 0.01f);
    // A contact shadow, not a cast one: gone a few pixels out.
    EXPECT_LT (std::abs (darkening (card.getRight() + 6, card.getCentreY())), 0.01f);
}

TEST (PanelFinish, ResizeOnScreenPaintsAtOnceWithoutWhiteAndScalesCarefullyOnceStill)
{
    EditorFixture f;
    f.editor->step();
    const auto whitePixels = [] (const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getPerceivedBrightness() > 0.995f ? 1 : 0;
        return count;
    };

    // A drag of the corner: the panel follows every step with a quick stretch.
    for (int width : { 1300, 1500, 1700 })
    {
        f.editor->setSize (width, width / 3);
        f.editor->step();
        const auto during = f.editor->createComponentSnapshot (f.editor->getLocalBounds());
        EXPECT_EQ (during.getWidth(), width);
        EXPECT_EQ (whitePixels (during), 0) << width;
    }

    const auto stretched = f.editor->createComponentSnapshot (f.editor->getLocalBounds());

    // Held still: careful scaling, the same as a panel opened at that size.
    f.editor->run (0.2);
    const auto still = f.editor->createComponentSnapshot (f.editor->getLocalBounds());
    EXPECT_EQ (whitePixels (still), 0);

    PanelFixture fresh;
    fresh.panel->setSize (1700, 566);
    const auto& careful = fresh.panel->scaledBackdrop;
    ASSERT_EQ (careful.getWidth(), still.getWidth());

    // The stand-in was close to the careful picture; the careful picture is it.
    double standInDifference = 0.0;
    int same = 0, samples = 0;
    for (int y = 0; y < careful.getHeight(); y += 7)
        for (int x = 0; x < careful.getWidth(); x += 7, ++samples)
        {
            const auto plate = careful.getPixelAt (x, y).getPerceivedBrightness();
            standInDifference += std::abs (stretched.getPixelAt (x, y).getPerceivedBrightness() - plate);
            same += f.editor->backdropPixel (x, y) == careful.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_LT (standInDifference / samples, 0.05);
    EXPECT_EQ (same, samples);
}
