#include "FakePictures.h"
#include "editor/PanelLayout.h"

#include <gtest/gtest.h>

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
