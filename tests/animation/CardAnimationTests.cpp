#include "FakePictures.h"
#include "editor/PanelLayout.h"

#include <gtest/gtest.h>
#include <cmath>
#include <iostream>
#include <vector>

using namespace velvet;
using namespace velvet::testing;

namespace
{
constexpr int width = 1200, height = 400;
const juce::Colour face (0xffd01010), back (0xff1010d0), paper (0xffffffff);

class CardAnimation : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::Image faceImage = FakePictures::solid (500, 700, face.getARGB());
    const juce::Image backImage = FakePictures::solid (256, 358, back.getARGB());
    const juce::Rectangle<int> area = layout::designRect (layout::cardArea, width, height);
    const juce::Rectangle<float> box = layout::designRect (layout::cardBox, width, height).toFloat();

    juce::Image render (float clock)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (paper);
        displays::drawCard (g, box, area, clock, faceImage, backImage);
        return image;
    }

    juce::Colour centreAt (float clock)
    {
        return render (clock).getPixelAt ((int) box.getCentreX(), (int) box.getCentreY());
    }
};
} // namespace

TEST_F (CardAnimation, ShowsItsFaceThenItsBackThenItsFaceAgain)
{
    struct Case { float clock; juce::Colour shown; };
    for (auto c : { Case { 0.0f, face }, Case { 10.0f, face }, Case { 19.99f, face }, Case { 20.65f, back },
                    Case { 22.0f, back }, Case { 24.13f, back }, Case { 24.779f, face } })
        EXPECT_EQ (centreAt (c.clock), c.shown) << "clock " << c.clock;
}

TEST_F (CardAnimation, MidTurnShowsBothCardsMoving)
{
    // Half way through the turn the old card has slid away and the new one is
    // still coming in: the centre is neither plain card.
    for (auto clock : { 20.192f, 24.332f }) // 30 % into each turn
    {
        const auto image = render (clock);
        auto faceSeen = 0, backSeen = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                faceSeen += c.getRed() > c.getBlue() + 40 ? 1 : 0;
                backSeen += c.getBlue() > c.getRed() + 40 ? 1 : 0;
            }
        EXPECT_GT (faceSeen, 100) << "clock " << clock;
        EXPECT_GT (backSeen, 100) << "clock " << clock;
    }
}

TEST_F (CardAnimation, StaysInsideItsArea)
{
    for (auto clock : { 5.0f, 20.1f, 20.3f, 20.5f, 24.3f, 24.6f })
    {
        const auto image = render (clock);
        for (int y = 0; y < height; y += 2)
            for (int x = 0; x < area.getRight() + 20; x += 2)
                if (! area.contains (x, y))
                    ASSERT_EQ (image.getPixelAt (x, y), paper) << "clock " << clock << " at " << x << ", " << y;
    }
}

TEST_F (CardAnimation, MissingPicturesDrawNothing)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (paper);
    displays::drawCard (g, box, area, 20.3f, {}, {});
    EXPECT_EQ (image.getPixelAt ((int) box.getCentreX(), (int) box.getCentreY()), paper);
}

TEST_F (CardAnimation, TurningCardHasNoSeamsBetweenItsBands)
{
    // Early in the turn the old card leans back at full opacity: down its
    // middle every pixel is the card's own colour, with no plate showing
    // between the bands it is drawn in.
    for (auto clock : { 20.05f, 20.1f })
    {
        const auto image = render (clock);
        const auto x = (int) box.getCentreX() - juce::roundToInt (0.06f * box.getWidth());
        for (int y = (int) (box.getY() + 0.25f * box.getHeight()); y < (int) (box.getY() + 0.7f * box.getHeight()); ++y)
        {
            const auto c = image.getPixelAt (x, y);
            EXPECT_LE (std::max ({ std::abs (c.getRed() - face.getRed()), std::abs (c.getGreen() - face.getGreen()),
                                   std::abs (c.getBlue() - face.getBlue()) }), 3)
                << "clock " << clock << " row " << y;
        }
    }
}

namespace
{
/** Where a tilted card's left and right sides cross each pixel row, to a
    fraction of a pixel: across each side the pixels' coverage by the card
    (read from their colour between the plate's and the card's) sums to the
    side's position. */
struct CardSides
{
    std::vector<double> rows, left, right;
};

CardSides measureSides (const juce::Image& image, juce::Rectangle<int> area, juce::Colour plate, juce::Colour card)
{
    const auto level = [] (juce::Colour c) { return (double) c.getRed() + c.getGreen() + c.getBlue(); };
    const auto coverage = [&] (int x, int y)
    {
        return juce::jlimit (0.0, 1.0, (level (image.getPixelAt (x, y)) - level (plate)) / (level (card) - level (plate)));
    };

    // The rows where the card spans most of its width, away from its corners.
    std::vector<std::pair<int, int>> spans ((size_t) area.getBottom());
    int widest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        int first = -1, last = -1;
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (coverage (x, y) > 0.5)
            {
                first = first < 0 ? x : first;
                last = x;
            }
        spans[(size_t) y] = { first, last };
        widest = std::max (widest, first < 0 ? 0 : last - first + 1);
    }

    CardSides sides;
    constexpr int reach = 3;   // pixels either side of an edge's crossing
    int top = -1, bottom = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        if (spans[(size_t) y].first >= 0 && spans[(size_t) y].second - spans[(size_t) y].first + 1 > widest * 8 / 10)
        {
            top = top < 0 ? y : top;
            bottom = y;
        }

    for (int y = top + reach; y <= bottom - reach; ++y)
    {
        const auto [first, last] = spans[(size_t) y];
        double left = first - reach, right = last - reach + 1;
        for (int x = first - reach; x < first + reach; ++x)
            left += 1.0 - coverage (x, y);
        for (int x = last - reach + 1; x <= last + reach; ++x)
            right += coverage (x, y);
        sides.rows.push_back (y + 0.5);
        sides.left.push_back (left);
        sides.right.push_back (right);
    }

    return sides;
}

/** How far an edge strays from a straight line, row by row: the root mean
    square distance of each row's position from the straight line fitted to
    the rows around it (four either side). The sides are straight within a
    band and bend by a hair where the bands meet; a side that steps back and
    forth by whole pixels strays by a sizeable fraction of one. */
double strayFromStraight (const std::vector<double>& rows, const std::vector<double>& x)
{
    constexpr size_t around = 4;
    double sum = 0.0;
    size_t count = 0;

    for (size_t i = around; i + around < x.size(); ++i, ++count)
    {
        double sy = 0.0, sx = 0.0, syy = 0.0, sxy = 0.0;
        const auto n = (double) (2 * around + 1);
        for (size_t j = i - around; j <= i + around; ++j)
        {
            sy += rows[j];
            sx += x[j];
            syy += rows[j] * rows[j];
            sxy += rows[j] * x[j];
        }
        const auto slope = (n * sxy - sy * sx) / (n * syy - sy * sy);
        const auto fitted = (sx - slope * sy) / n + slope * rows[i];
        sum += (x[i] - fitted) * (x[i] - fitted);
    }

    return count > 0 ? std::sqrt (sum / (double) count) : 0.0;
}
} // namespace

TEST (CardTurn, BothSidesOfTheTiltedCardAreStraightAtEverySize)
{
    // A white card on a plate the colour of its shadow, so that the shadow
    // leaves the plate as it is and only the card's own edges show.
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::Colour plate (0xff402611), card (0xffffffff);
    const auto picture = FakePictures::solid (500, 700, card.getARGB());

    // Moments when one card alone shows, opaque and leaning: the old card
    // early in each turn, the new one half way through.
    for (int w : { 820, 1200, 1920 })
        for (auto clock : { 20.12f, 20.32f, 24.26f, 24.46f })
        {
            const auto h = w / 3;
            const auto area = layout::designRect (layout::cardArea, w, h);
            juce::Image image (juce::Image::ARGB, w, h, true);
            {
                juce::Graphics g (image);
                g.fillAll (plate);
                displays::drawCard (g, layout::designRect (layout::cardBox, w, h).toFloat(), area, clock, picture, picture);
            }

            const auto sides = measureSides (image, area, plate, card);
            ASSERT_GT (sides.rows.size(), (size_t) (area.getHeight() / 2)) << w << " at " << clock;

            const auto left = strayFromStraight (sides.rows, sides.left);
            const auto right = strayFromStraight (sides.rows, sides.right);
            std::cout << "[ card     ] " << w << " x " << h << " at " << clock << " s: sides stray by "
                      << left << " (left) and " << right << " (right) pixels" << std::endl;

            // The lean is real: the sides are no plain verticals.
            EXPECT_GT (std::abs (sides.left.front() - sides.left.back()), 1.0) << w << " at " << clock;
            EXPECT_LT (left, 0.065) << w << " at " << clock;
            EXPECT_LT (right, 0.065) << w << " at " << clock;
            // Both sides are drawn alike: neither strays much more than the
            // other (a side cut by the bands' own clips strays two to nine
            // times as far as the outline's).
            EXPECT_LT (std::max (left, right), 1.4 * std::min (left, right) + 0.005) << w << " at " << clock;
        }
}
