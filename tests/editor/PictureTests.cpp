// Picture preparation: painting out, the sunspot mask, the card tint and
// trim, the red recolour, and what the panel keeps of the embedded pictures.
#include "PanelProbe.h"
#include "editor/PicturePreparation.h"

#include <gtest/gtest.h>

using namespace velvet;
using namespace velvet::testing;
using juce::Colour;
using juce::Image;

namespace
{
/** A picture in the panel's geometry whose every pixel differs: red grows to
    the right, green downwards, blue in a fine pattern. */
Image patternedBackdrop()
{
    // The image starts uncleared because the loop below writes every pixel. Red ends at 2171 / 9 =
    // 241 and green at 723 / 3 = 241, so both fit a byte without wrapping; only blue wraps.
    Image image (Image::RGB, 2172, 724, false);
    Image::BitmapData data (image, Image::BitmapData::writeOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            data.setPixelColour (x, y, Colour ((juce::uint8) (x / 9), (juce::uint8) (y / 3), (juce::uint8) ((x * 7 + y * 13) % 256)));
    return image;
}

// The image is cleared first because fillAll blends the colour over what is there: a translucent
// or fully transparent colour then leaves exactly itself, which the card tests rely on.
Image filled (int w, int h, Colour c)
{
    Image image (Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (c);
    return image;
}

// The largest gap in a single channel, alpha included, in 8-bit steps. The channels promote to int
// before the subtraction, so a negative difference survives until std::abs.
int maxDifference (Colour a, Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}
} // namespace

TEST (PaintOut, CentreIsAPureRampAndTheBorderKeepsSomePhotograph)
{
    // The untouched pattern is kept beside a deep copy, since plain JUCE image copies share their
    // pixels. The expected colours below are all computed from the original.
    const auto original = patternedBackdrop();
    auto painted = original.createCopy();
    const layout::DesignRect region { 385, 198, 188, 39 };
    pictures::paintOut (painted, region);

    // The region in picture pixels: x 408..608, y 210..251.
    const int x0 = 408, x1 = 608, y0 = 210, y1 = 251;
    // The expected fill for one row: a straight blend from the pixel just left of the region (x
    // 407) to the one just right of it (x 608, as x1 is exclusive). At x 508 the weight is 100 /
    // 200 = 0.5.
    const auto ramp = [&] (int x, int y)
    {
        return original.getPixelAt (x0 - 1, y).interpolatedWith (original.getPixelAt (x1, y), (float) (x - x0) / (float) (x1 - x0));
    };

    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    EXPECT_LE (maxDifference (painted.getPixelAt (cx, cy), ramp (cx, cy)), 1);
    // Guards against a fill that does nothing. At (508, 230) the pattern's red and green already
    // lie on the ramp, so blue alone tells the two apart: 146 in the pattern against about 142 on
    // the ramp. A smoother blue pattern could make this check fail.
    EXPECT_NE (original.getPixelAt (cx, cy), painted.getPixelAt (cx, cy));

    // Two pixels in from the top: 40 % ramp, 60 % photograph.
    const auto expected = original.getPixelAt (cx, y0 + 2).interpolatedWith (ramp (cx, y0 + 2), 0.4f);
    EXPECT_LE (maxDifference (painted.getPixelAt (cx, y0 + 2), expected), 1);
    // The outermost ring is left as it was, and so is everything outside.
    for (auto p : { juce::Point<int> (cx, y0), juce::Point<int> (x0, cy), juce::Point<int> (x1 - 1, cy),
                    juce::Point<int> (cx, y1 - 1), juce::Point<int> (cx, y1), juce::Point<int> (x0 - 1, cy) })
        EXPECT_EQ (painted.getPixelAt (p.x, p.y), original.getPixelAt (p.x, p.y)) << p.toString();
}

TEST (PaintOut, BackdropLabelsAreErasedOnACopy)
{
    const auto original = patternedBackdrop();
    const auto painted = pictures::paintOutBackdropLabels (original);
    ASSERT_EQ (painted.getBounds(), original.getBounds());

    // Checks one pixel per region, its centre, with the design units converted to the picture's
    // own 2172 x 724 pixels.
    for (const auto& region : layout::paintedOutRegions)
    {
        const auto centre = layout::designRect (region, 2172, 724).getCentre();
        EXPECT_NE (painted.getPixelAt (centre.x, centre.y), original.getPixelAt (centre.x, centre.y));
    }

    // Compared with a newly drawn pattern, because painting in place would alter the original as
    // well and a comparison with itself would show nothing.
    EXPECT_EQ (original.getPixelAt (500, 230), patternedBackdrop().getPixelAt (500, 230)) << "the source is untouched";
    EXPECT_FALSE (pictures::paintOutBackdropLabels ({}).isValid());
}

TEST (SunspotMask, OuterRingAndBrightPartsAreTransparent)
{
    // Two even sources isolate the effects: black should give the full mask, so its alpha shows
    // the edge ramp alone, while the bright green should give no mask at all.
    const auto dark = pictures::makeSunspotMask (filled (768, 768, Colour (0xff000000)));
    const auto bright = pictures::makeSunspotMask (filled (768, 768, Colour::fromFloatRGBA (0.0f, 0.62f, 0.0f, 1.0f)));
    ASSERT_EQ (dark.getBounds(), juce::Rectangle<int> (110, 76));

    for (int x = 0; x < 110; ++x)
        for (int y : { 0, 75 })
            EXPECT_EQ (dark.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
    for (int y = 0; y < 76; ++y)
        for (int x : { 0, 109 })
            EXPECT_EQ (dark.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    // Six pixels in, the edge ramp is complete: alpha is the 0.89 ceiling.
    EXPECT_NEAR (dark.getPixelAt (55, 38).getFloatAlpha(), 0.89f, 0.005f);
    // Two pixels in, the ramp has reached 0.34, so alpha is 0.89 * 0.34 = 0.303. The tolerance of
    // 0.005 is a little over one 8-bit step (0.0039).
    EXPECT_NEAR (dark.getPixelAt (2, 38).getFloatAlpha(), 0.89f * 0.34f, 0.005f);
    // Alpha is forced to full so that only the colour is compared. ARGB pixels are stored
    // premultiplied, so the colour read back at alpha 0.89 can be off by rounding, hence the
    // allowance of 2.
    EXPECT_LE (maxDifference (dark.getPixelAt (55, 38).withAlpha ((juce::uint8) 255), Colour (0xff200806)), 2);

    // Both points lie past the six-pixel edge ramp, so their zero alpha comes from the bright
    // source and not from the border.
    for (auto p : { juce::Point<int> (55, 38), juce::Point<int> (10, 10) })
        EXPECT_EQ (bright.getPixelAt (p.x, p.y).getAlpha(), 0);

    // Even without a source picture the mask keeps its fixed size.
    EXPECT_EQ (pictures::makeSunspotMask ({}).getBounds(), juce::Rectangle<int> (110, 76));
}

TEST (CardTint, OnlyBrightGreenIsWarmed)
{
    // Green up to and including 0.52 passes unchanged; at 1.0 the full warming applies, green
    // times 0.974 and blue times 0.905. At 0.76, half way between, the share is 0.504: green falls
    // to about 0.750 and blue from 0.8 to about 0.762.
    struct Case { float green, expectedGreen, expectedBlue; };
    for (auto c : { Case { 0.3f, 0.3f, 0.8f },
                    Case { 0.52f, 0.52f, 0.8f },
                    Case { 1.0f, 0.974f, 0.8f * 0.905f },
                    Case { 0.76f, 0.76f * (1.0f - 0.026f * 0.504f), 0.8f * (1.0f - 0.095f * 0.504f) } })
    {
        const auto tinted = pictures::tintCardPixel (Colour::fromFloatRGBA (0.6f, c.green, 0.8f, 1.0f));
        EXPECT_NEAR (tinted.getFloatGreen(), c.expectedGreen, 0.5f / 255.0f) << "green " << c.green;
        EXPECT_NEAR (tinted.getFloatBlue(), c.expectedBlue, 0.5f / 255.0f) << "green " << c.green;
        EXPECT_NEAR (tinted.getFloatRed(), 0.6f, 0.5f / 255.0f);
        EXPECT_EQ (tinted.getAlpha(), 255);
    }

    // Green 0.5 is under the threshold, so the colour must come back identical, its partial alpha
    // included.
    const auto pale = Colour::fromFloatRGBA (0.2f, 0.5f, 0.9f, 0.4f);
    EXPECT_EQ (pictures::tintCardPixel (pale), pale);
}

TEST (CardTrim, FindsTheOpaqueFace)
{
    auto card = filled (100, 80, Colour (0x00000000));
    {
        juce::Graphics g (card);
        g.setColour (Colour (0xfff0f0f0));
        g.fillRect (10, 20, 30, 40);
        g.setColour (Colour (0x60ffffff)); // a soft shadow, below the alpha limit
        // The shadow starts above the face and ends to the right of it and below it. If it counted
        // as opaque, the bounds would grow to x 10..80, y 5..65.
        g.fillRect (60, 5, 20, 60);
    }
    EXPECT_EQ (pictures::opaqueBounds (card), juce::Rectangle<int> (10, 20, 30, 40));

    auto line = filled (100, 80, Colour (0x00000000));
    {
        juce::Graphics g (line);
        g.setColour (Colour (0xff000000));
        g.fillRect (10, 20, 30, 1);
    }
    EXPECT_TRUE (pictures::opaqueBounds (line).isEmpty()) << "a single row is used untrimmed";
    // Empty bounds are also the answer when no pixel is opaque, so callers must be ready for an
    // empty rectangle.
    EXPECT_TRUE (pictures::opaqueBounds (filled (50, 50, Colour (0x00000000))).isEmpty());

    const auto face = pictures::makeCardFace (card);
    EXPECT_EQ (face.getBounds(), juce::Rectangle<int> (500, 700));
    EXPECT_EQ (face.getPixelAt (250, 350).getAlpha(), 255) << "the face fills the whole image after the trim";
    // The corner tells whether the trim took place: the untrimmed card has a clear margin of 10
    // columns and 20 rows, which would leave this pixel transparent.
    EXPECT_EQ (face.getPixelAt (1, 1).getAlpha(), 255);
}

TEST (RedRecolour, KeepsRedAndAlphaAndCubesGreen)
{
    const auto lit = filled (4, 4, Colour::fromFloatRGBA (0.9f, 0.8f, 0.3f, 1.0f));
    const auto red = pictures::recolourRed (lit);
    const auto c = red.getPixelAt (2, 2);
    EXPECT_NEAR (c.getFloatRed(), 0.9f, 1.0f / 255.0f);
    // Green and blue are both derived from the source's green: 0.8 cubed is 0.512, giving 0.27 *
    // 0.512 = 0.138 here and 0.18 * 0.512 = 0.092 for blue. The source's own blue of 0.3 has no
    // part in them.
    EXPECT_NEAR (c.getFloatGreen(), 0.27f * 0.512f, 1.0f / 255.0f);
    EXPECT_NEAR (c.getFloatBlue(), 0.18f * 0.512f, 1.0f / 255.0f);
    EXPECT_EQ (lit.getPixelAt (2, 2).getGreen(), Colour::fromFloatRGBA (0.9f, 0.8f, 0.3f, 1.0f).getGreen()) << "source untouched";
}

TEST (CardBack, IsDrawnWithItsFieldAndMedallion)
{
    const auto back = pictures::renderCardBack();
    ASSERT_EQ (back.getBounds(), juce::Rectangle<int> (256, 358));
    // The exact comparisons here need points on flat colour, away from smoothed edges. Move them
    // along if the drawing's proportions change.
    EXPECT_EQ (back.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (back.getPixelAt (10, 179), Colour (0xfff6e8ca));
    EXPECT_EQ (back.getPixelAt (128, 250), Colour (0xff55191a)) << "the field between medallion and pattern";
    EXPECT_EQ (back.getPixelAt (128, 140), Colour (0xff3a1011)) << "the medallion";
}

TEST (EmbeddedPictures, PanelKeepsEveryPieceAtItsSize)
{
    PanelFixture f;
    auto& p = *f.panel;
    // Holds a reference to the panel's own image, so the cases are valid only while the fixture
    // lives.
    struct Case { const Image& image; int w, h; const char* what; };
    for (const auto& c : { Case { p.backdrop, 2172, 724, "backdrop" },
                           Case { p.spriteSheet, 2172, 724, "sprite sheet" },
                           Case { p.metalLook.faderCap, 48, 47, "fader cap" },
                           Case { p.platePieces[0], 224, 180, "BODY plate" },
                           Case { p.platePieces[1], 279, 175, "TAPE plate" },
                           Case { p.platePieces[2], 235, 177, "SHEEN plate" },
                           Case { p.platePieces[3], 242, 173, "ATTACK plate" },
                           Case { p.platePieces[4], 245, 175, "DENSITY plate" },
                           Case { p.reelPieces[0], 134, 133, "reel 0" },
                           Case { p.reelPieces[1], 133, 133, "reel 1" },
                           Case { p.lampLit, 192, 192, "lit lamp" },
                           Case { p.lampRed, 192, 192, "red lamp" },
                           Case { p.cardFace, 500, 700, "card face" },
                           Case { p.cardBack, 256, 358, "card back" },
                           Case { p.sunFrames[35], 192, 192, "sun frame" },
                           Case { p.paleSunFrames[0], 192, 192, "pale sun frame" },
                           Case { p.sunspotMask, 110, 76, "sunspot mask" } })
    {
        EXPECT_TRUE (c.image.isValid()) << c.what;
        EXPECT_EQ (c.image.getBounds(), juce::Rectangle<int> (c.w, c.h)) << c.what;
    }

    // The film frames are cut row by row, six to a row.
    const auto film = pictures::load ("ZarelSolarFootage_png");
    // Frame 7 is row 7 / 6 = 1, column 7 % 6 = 1, so its corner lies at (192, 192) in the film.
    EXPECT_EQ (p.sunFrames[7].getPixelAt (10, 10), film.getPixelAt (192 + 10, 192 + 10));

    // Decoded once: a second panel gets the same pictures from the cache.
    EXPECT_EQ (pictures::load ("PaleMeadowSprites_png").getPixelData(), p.spriteSheet.getPixelData());
}

TEST (EmbeddedPictures, AMissingResourceGivesAnInvalidImageAndAWhitePanel)
{
    EXPECT_FALSE (pictures::load ("NoSuchPicture_png").isValid());
    EXPECT_FALSE (pictures::makeCardFace ({}).isValid());
    EXPECT_FALSE (pictures::recolourRed ({}).isValid());
    for (const auto& frame : pictures::cutFilmFrames ({}))
        EXPECT_FALSE (frame.isValid());

    // A panel whose every picture is missing still lays out and paints.
    PanelFixture f;
    auto& p = *f.panel;
    // Pointers, so that the assignment clears the panel's own members; a list of images by value
    // would clear copies.
    for (auto* image : { &p.backdrop, &p.spriteSheet, &p.lampUnlit, &p.lampLit, &p.lampRed,
                         &p.meterLedUnlit, &p.meterLedLit, &p.meterLedRed, &p.cardFace, &p.cardBack,
                         &p.sunspotMask, &p.metalLook.faderCap })
        *image = {};
    for (auto& dial : p.dials)
        dial.knobImage = {};
    for (auto& frame : p.sunFrames)
        frame = {};
    for (auto& frame : p.paleSunFrames)
        frame = {};
    for (auto& piece : p.platePieces)
        piece = {};
    for (auto& piece : p.reelPieces)
        piece = {};
    // Called by hand because the panel's size has not changed, so clearing the pictures triggers
    // no layout. The scaled copies checked next are expected to be gone after it.
    p.resized();
    EXPECT_FALSE (p.scaledBackdrop.isValid());
    EXPECT_FALSE (p.meterLedUnlitScaled.isValid());

    const auto shot = p.snapshot();
    // A spot of the plate with nothing drawn on it.
    const auto blank = p.designRect ({ 1000, 100, 4, 4 }).getCentre();
    // With no backdrop to draw, the ground must be opaque white and not transparent or left over.
    EXPECT_EQ (shot.getPixelAt (blank.x, blank.y), Colour (0xffffffff));
}
