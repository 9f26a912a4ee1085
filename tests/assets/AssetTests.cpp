// The panel's pictures as the plug-in carries them: names, formats and sizes,
// and the properties the editor relies on when it cuts, recolours and
// animates them.
#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
struct Resource
{
    const char* data = nullptr;
    int size = 0;
};

Resource resource (const char* name)
{
    Resource r;
    r.data = BinaryData::getNamedResource (name, r.size);
    return r;
}

juce::Image decode (const char* name)
{
    auto r = resource (name);
    return r.data != nullptr ? juce::ImageFileFormat::loadFrom (r.data, (size_t) r.size) : juce::Image();
}

const auto* bytes (const Resource& r) { return reinterpret_cast<const unsigned char*> (r.data); }

uint32_t bigEndian32 (const unsigned char* p) { return (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | p[3]; }

// The layout the editor uses: design units of a 2048 x 683 canvas, mapped to
// a picture's own pixels and rounded as the editor rounds them.
juce::Rectangle<int> cutRect (const juce::Image& sheet, float x, float y, float w, float h)
{
    const float sx = (float) sheet.getWidth() * (1.0f / 2048.0f), sy = (float) sheet.getHeight() / 683.0f;
    return { juce::roundToInt (x * sx), juce::roundToInt (y * sy), juce::roundToInt (w * sx), juce::roundToInt (h * sy) };
}

float luminance (juce::Colour c) { return 0.3f * c.getFloatRed() + 0.59f * c.getFloatGreen() + 0.11f * c.getFloatBlue(); }

struct Picture
{
    const char* resource;
    const char* file;
    bool png;
    int width, height;
    bool alpha;
};

const Picture pictures[] = {
    { "PaleMeadowBackdrop_png", "PaleMeadowBackdrop.png", true,  2172,  724, false },
    { "PaleMeadowSprites_png",  "PaleMeadowSprites.png",  true,  2172,  724, true },
    { "ZarelLed_png",           "ZarelLed.png",           true,   384,  384, true },
    { "ZarelKnob_png",          "ZarelKnob.png",          true,   384,  384, true },
    { "ZarelSolarFootage_png",  "ZarelSolarFootage.png",  true,  1152, 1152, true },
    { "ZarelSolarPale_png",     "ZarelSolarPale.png",     true,  1152, 1152, true },
    { "ZarelSunspots_jpg",      "ZarelSunspots.jpg",      false,  768,  768, false },
    { "ZarelPokerCard_png",     "ZarelPokerCard.png",     true,  1060, 1484, true },
};

// JPEG frame header: which start-of-frame marker the file uses and how many
// colour components it declares.
struct JpegFrame
{
    int marker = 0;
    int components = 0;
};

JpegFrame readJpegFrame (const Resource& r)
{
    const auto* p = bytes (r);
    JpegFrame frame;
    for (int i = 2; i + 9 < r.size;)
    {
        if (p[i] != 0xff)
            break;
        const int marker = p[i + 1];
        const int length = (p[i + 2] << 8) | p[i + 3];
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
        {
            frame.marker = marker;
            frame.components = p[i + 9];
            return frame;
        }
        if (marker == 0xda)
            break;
        i += 2 + length;
    }
    return frame;
}

// A whole-process JUCE set-up, for the image cache the editor decodes through.
class JuceRuntime : public ::testing::Environment
{
public:
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

[[maybe_unused]] auto* const runtime = ::testing::AddGlobalTestEnvironment (new JuceRuntime());
} // namespace

TEST (Pictures, EachResourceHasItsFormatSizeAndAlpha)
{
    for (const auto& pic : pictures)
    {
        SCOPED_TRACE (pic.resource);
        const auto r = resource (pic.resource);
        ASSERT_NE (r.data, nullptr);
        ASSERT_GT (r.size, 32);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (pic.resource), pic.file);

        const auto* p = bytes (r);
        if (pic.png)
        {
            const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
            ASSERT_TRUE (std::equal (signature, signature + 8, p));
            EXPECT_EQ (bigEndian32 (p + 16), (uint32_t) pic.width);
            EXPECT_EQ (bigEndian32 (p + 20), (uint32_t) pic.height);
            EXPECT_EQ (p[24], 8) << "bit depth";
            EXPECT_EQ (p[25], pic.alpha ? 6 : 2) << "colour type (2 RGB, 6 RGBA)";
        }
        else
        {
            ASSERT_TRUE (p[0] == 0xff && p[1] == 0xd8);
            const auto frame = readJpegFrame (r);
            EXPECT_EQ (frame.marker, 0xc2) << "progressive";
            EXPECT_EQ (frame.components, 3);
        }

        const auto image = decode (pic.resource);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), pic.width);
        EXPECT_EQ (image.getHeight(), pic.height);
        EXPECT_EQ (image.hasAlphaChannel(), pic.alpha);
    }
}

TEST (Pictures, LookupFindsEachNameAndNothingElse)
{
    for (const auto& pic : pictures)
    {
        const auto r = resource (pic.resource);
        EXPECT_NE (r.data, nullptr) << pic.resource;
        const auto cached = juce::ImageCache::getFromMemory (r.data, r.size);
        EXPECT_EQ (cached.getWidth(), pic.width) << pic.resource;
    }

    for (const char* missing : { "", "PaleMeadowBackdrop.png", "paleMeadowBackdrop_png", "ZarelKnob_pn", "NoSuchPicture_png" })
    {
        int size = 1234;
        EXPECT_EQ (BinaryData::getNamedResource (missing, size), nullptr) << missing;
        EXPECT_EQ (size, 0) << missing;
    }
}

TEST (Pictures, PanelFontIsEmbedded)
{
    const auto r = resource ("LiberationSansBold_ttf");
    ASSERT_NE (r.data, nullptr);
    const auto typeface = juce::Typeface::createSystemTypefaceFor (r.data, (size_t) r.size);
    ASSERT_NE (typeface, nullptr);
    EXPECT_TRUE (typeface->getName().containsIgnoreCase ("Liberation Sans"));
}

TEST (Pictures, SpriteReelsAndFaderCapStandClearOfTheirCorners)
{
    const auto sheet = decode ("PaleMeadowSprites_png");
    ASSERT_TRUE (sheet.isValid());

    struct Cut { const char* name; float x, y, w, h; };
    for (const auto& cut : { Cut { "left reel", 617, 249, 126, 125 }, Cut { "right reel", 748, 249, 125, 125 },
                             Cut { "fader cap", 1696, 346, 45, 44 } })
    {
        SCOPED_TRACE (cut.name);
        const auto r = cutRect (sheet, cut.x, cut.y, cut.w, cut.h);
        const auto piece = sheet.getClippedImage (r);
        const int w = piece.getWidth(), h = piece.getHeight();
        for (auto [x, y] : { std::pair { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 } })
            EXPECT_EQ (piece.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
        EXPECT_EQ (piece.getPixelAt (w / 2, h / 2).getAlpha(), 255);
    }

    // A reel turns about its centre: nothing may show beyond its round edge.
    const auto reel = sheet.getClippedImage (cutRect (sheet, 617, 249, 126, 125));
    const float cx = reel.getWidth() * 0.5f, cy = reel.getHeight() * 0.5f, radius = std::min (cx, cy);
    int opaqueOutside = 0;
    for (int y = 0; y < reel.getHeight(); ++y)
        for (int x = 0; x < reel.getWidth(); ++x)
            if (std::hypot (x + 0.5f - cx, y + 0.5f - cy) > radius + 0.5f && reel.getPixelAt (x, y).getAlpha() > 0)
                ++opaqueOutside;
    EXPECT_EQ (opaqueOutside, 0);
}

TEST (Pictures, CardIsOpaqueInsideItsOutlineAndClearOutside)
{
    const auto cardImage = decode ("ZarelPokerCard_png");
    ASSERT_TRUE (cardImage.isValid());
    const int w = cardImage.getWidth(), h = cardImage.getHeight();

    for (auto [x, y] : { std::pair { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 }, { 20, 20 }, { w - 21, h - 21 } })
        EXPECT_EQ (cardImage.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
    for (auto [x, y] : { std::pair { w / 2, h / 2 }, { w / 2, 30 }, { 30, h / 2 }, { w - 31, h / 2 }, { w / 2, h - 31 } })
        EXPECT_GT (cardImage.getPixelAt (x, y).getAlpha(), 0xaa) << x << ", " << y;

    // The editor trims to the pixels above alpha 0xaa; the trimmed card has
    // the 5 : 7 shape it is scaled to.
    int minX = w, minY = h, maxX = -1, maxY = -1;
    const juce::Image::BitmapData data (cardImage, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (data.getPixelColour (x, y).getAlpha() > 0xaa)
            {
                minX = std::min (minX, x); maxX = std::max (maxX, x);
                minY = std::min (minY, y); maxY = std::max (maxY, y);
            }
    ASSERT_GT (maxX, minX);
    ASSERT_GT (maxY, minY);
    const float aspect = float (maxX - minX + 1) / float (maxY - minY + 1);
    EXPECT_NEAR (aspect, 500.0f / 700.0f, 0.02f);
    EXPECT_LT (minX, 40);
    EXPECT_LT (minY, 40);
}

TEST (Pictures, SunspotRegionHoldsDarkSpotsInBrightSurroundings)
{
    const auto photo = decode ("ZarelSunspots_jpg");
    ASSERT_TRUE (photo.isValid());
    const juce::Rectangle<int> region (272, 442, 110, 76);

    int spotPixels = 0;
    float darkest = 1.0f;
    int darkOnRim = 0;
    for (int y = 0; y < region.getHeight(); ++y)
        for (int x = 0; x < region.getWidth(); ++x)
        {
            const float g = photo.getPixelAt (region.getX() + x, region.getY() + y).getFloatGreen();
            darkest = std::min (darkest, g);
            if (g < 0.62f)
                ++spotPixels;
            const int d = std::min ({ x, y, region.getWidth() - 1 - x, region.getHeight() - 1 - y });
            if (d < 4 && g < 0.62f)
                ++darkOnRim;
        }
    EXPECT_LT (darkest, 0.25f) << "spot umbrae are dark";
    EXPECT_GT (spotPixels, region.getWidth() * region.getHeight() / 25) << "spots cover a visible part";
    EXPECT_LT (spotPixels, region.getWidth() * region.getHeight() / 2) << "the surface shows around them";
    EXPECT_EQ (darkOnRim, 0) << "the spots sit inside the region, bright surface around";
}

TEST (Pictures, FilmFramesMoveALittleEachStepAndLoopWithoutAJump)
{
    for (const char* name : { "ZarelSolarFootage_png", "ZarelSolarPale_png" })
    {
        SCOPED_TRACE (name);
        const auto sheet = decode (name);
        ASSERT_TRUE (sheet.isValid());
        const juce::Image::BitmapData data (sheet, juce::Image::BitmapData::readOnly);

        // Mean absolute colour difference between two frames, over the disc.
        const auto difference = [&] (int a, int b)
        {
            double sum = 0.0;
            int count = 0;
            for (int y = 0; y < 192; y += 2)
                for (int x = 0; x < 192; x += 2)
                {
                    const auto ca = data.getPixelColour ((a % 6) * 192 + x, (a / 6) * 192 + y);
                    const auto cb = data.getPixelColour ((b % 6) * 192 + x, (b / 6) * 192 + y);
                    if (ca.getAlpha() < 250 || cb.getAlpha() < 250)
                        continue;
                    sum += std::abs (ca.getFloatRed() - cb.getFloatRed()) + std::abs (ca.getFloatGreen() - cb.getFloatGreen())
                         + std::abs (ca.getFloatBlue() - cb.getFloatBlue());
                    ++count;
                }
            return count > 0 ? sum / (3.0 * count) : 1.0;
        };

        std::vector<double> steps;
        for (int k = 0; k < 35; ++k)
            steps.push_back (difference (k, k + 1));
        // The player runs 4..35, blends 0..3 in at the end and returns to 4.
        steps.push_back (difference (35, 4));
        steps.push_back (difference (3, 4));

        auto sorted = steps;
        std::sort (sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        for (size_t i = 0; i < steps.size(); ++i)
        {
            EXPECT_GT (steps[i], 0.001) << "step " << i << " moves";
            EXPECT_LT (steps[i], 0.03) << "step " << i << " is small";
            EXPECT_LT (steps[i], 2.0 * median) << "step " << i << " is no jump";
        }
        EXPECT_GT (difference (4, 20), 3.0 * median) << "the surface travels over the film";
    }
}

TEST (Pictures, LampFramesSitInTheirCellsAndLitOnesTurnRed)
{
    const auto sheet = decode ("ZarelLed_png");
    ASSERT_TRUE (sheet.isValid());

    struct Frame { const char* name; int x, y; bool lit; };
    for (const auto& f : { Frame { "lamp", 0, 0, false }, Frame { "lit lamp", 192, 0, true },
                           Frame { "meter LED", 0, 192, false }, Frame { "lit meter LED", 192, 192, true } })
    {
        SCOPED_TRACE (f.name);
        const auto frame = sheet.getClippedImage ({ f.x, f.y, 192, 192 });
        EXPECT_GT (frame.getPixelAt (96, 96).getAlpha(), 200);
        EXPECT_EQ (frame.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (frame.getPixelAt (191, 191).getAlpha(), 0);

        // The editor's red recolour: red kept, green and blue from green cubed.
        double red = 0.0, green = 0.0, lum = 0.0, weight = 0.0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 192; ++x)
            {
                const auto c = frame.getPixelAt (x, y);
                const float a = c.getFloatAlpha();
                const float g3 = std::pow (c.getFloatGreen(), 3.0f);
                red += a * c.getFloatRed();
                green += a * 0.27f * g3;
                lum += a * luminance (c);
                weight += a;
            }
        if (f.lit)
        {
            EXPECT_GT (red / weight, 0.85);
            EXPECT_LT (green / red, 0.3);
        }
        else
        {
            EXPECT_LT (lum / weight, 0.35) << "unlit frames are dark";
        }
    }
}

TEST (Pictures, KnobIsRoundWithTransparentSurroundings)
{
    const auto knob = decode ("ZarelKnob_png");
    ASSERT_TRUE (knob.isValid());
    for (auto [x, y] : { std::pair { 0, 0 }, { 383, 0 }, { 0, 383 }, { 383, 383 }, { 192 + 130, 192 + 130 } })
        EXPECT_EQ (knob.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
    for (auto [x, y] : { std::pair { 192, 192 }, { 192, 30 }, { 30, 192 }, { 354, 192 }, { 192, 354 } })
        EXPECT_EQ (knob.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
}

TEST (Pictures, PlateIsPaleWithDarkColumnsAndReadyForItsPaintedOutLabels)
{
    const auto plate = decode ("PaleMeadowBackdrop_png");
    ASSERT_TRUE (plate.isValid());
    const auto at = [&] (float x, float y) { return plate.getPixelAt (juce::roundToInt (x * 2172.0f / 2048.0f), juce::roundToInt (y * 724.0f / 683.0f)); };

    EXPECT_GT (luminance (at (330, 640)), 0.6f) << "pale plate";
    EXPECT_GT (luminance (at (1770, 440)), 0.55f) << "limiter panel";
    for (float x : { 365.0f, 605.0f, 893.0f, 1135.0f, 1390.0f })
        EXPECT_LT (luminance (at (x + 12, 522)), 0.3f) << "section column at " << x;
    EXPECT_LT (luminance (at (1923, 400)), 0.3f) << "meter window";

    struct Region { const char* name; float x, y, w, h; };
    const Region regions[] = { { "BODY", 385, 198, 188, 39 }, { "TAPE", 631, 198, 224, 39 }, { "SHEEN", 913, 198, 191, 39 },
                               { "ATTACK", 1155, 198, 205, 39 }, { "DENSITY", 1410, 198, 205, 39 },
                               { "THRESHOLD", 1665, 246, 111, 38 }, { "card", 132, 185, 154, 186 } };
    for (const auto& region : regions)
    {
        SCOPED_TRACE (region.name);
        const int x0 = juce::roundToInt (region.x * 2172.0f / 2048.0f), x1 = juce::roundToInt ((region.x + region.w) * 2172.0f / 2048.0f);
        const int y0 = juce::roundToInt (region.y * 724.0f / 683.0f), y1 = juce::roundToInt ((region.y + region.h) * 724.0f / 683.0f);

        // The pixels just beside the region feed the editor's ramp: left and
        // right must be the same plain surface, row by row, with no print or
        // edge crossing one side only. (Edges running across the whole region,
        // such as a window's top bezel, are fine: every row ramps between
        // matching ends.)
        float worstMismatch = 0.0f, worstFromRamp = 0.0f;
        for (int r = y0; r < y1; ++r)
        {
            const auto left = plate.getPixelAt (x0 - 1, r), right = plate.getPixelAt (x1, r);
            if (r > y0)
            {
                const float stepLeft = luminance (left) - luminance (plate.getPixelAt (x0 - 1, r - 1));
                const float stepRight = luminance (right) - luminance (plate.getPixelAt (x1, r - 1));
                worstMismatch = std::max (worstMismatch, std::abs (stepLeft - stepRight));
            }
            EXPECT_LT (std::abs (luminance (left) - luminance (right)), 0.08f) << "row " << r;

            // Something is printed inside, so that painting it out matters.
            for (int x = x0 + 6; x < x1 - 6; ++x)
            {
                const auto ramp = left.interpolatedWith (right, float (x - x0) / float (x1 - x0));
                worstFromRamp = std::max (worstFromRamp, std::abs (luminance (plate.getPixelAt (x, r)) - luminance (ramp)));
            }
        }
        EXPECT_LT (worstMismatch, 0.1f) << "print crossing one side shows as a step of 0.3 or more";
        EXPECT_GT (worstFromRamp, 0.25f);
    }
}

TEST (Pictures, PlateEdgesCatchTheLightWithoutBurningOutWhite)
{
    const auto plate = decode ("PaleMeadowBackdrop_png");
    ASSERT_TRUE (plate.isValid());

    // The top edge faces the light: brighter than the plate below it, yet no
    // channel reaches white anywhere along it.
    float brightest = 0.0f;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < plate.getWidth(); ++x)
        {
            const auto c = plate.getPixelAt (x, y);
            ASSERT_LT (std::max ({ c.getRed(), c.getGreen(), c.getBlue() }), 255) << x << ", " << y;
            brightest = std::max (brightest, luminance (c));
        }
    EXPECT_GT (brightest, luminance (plate.getPixelAt (1086, 40)) + 0.05f);
}
