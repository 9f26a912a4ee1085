// Drawing at the smaller sizes, measured: the panel drawn at each size against
// its largest drawing (1920 x 640) scaled down with a Lanczos filter, outside
// the animated areas. Crops of both go to build/scaling/ for looking at.
#include "PanelProbe.h"
#include "editor/ScaledPictures.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <iostream>

using namespace velvet;
using namespace velvet::testing;

namespace
{
/** An RGB picture as floats 0..255, for the reference scaling. */
struct Planes
{
    int width = 0, height = 0;
    std::vector<float> rgb;   // row by row, three per pixel

    float* at (int x, int y) { return rgb.data() + 3 * (y * width + x); }
    const float* at (int x, int y) const { return rgb.data() + 3 * (y * width + x); }
};

Planes planesOf (const juce::Image& image)
{
    Planes p { image.getWidth(), image.getHeight(), {} };
    p.rgb.resize ((size_t) (3 * p.width * p.height));
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
        {
            const auto c = data.getPixelColour (x, y);
            auto* out = p.at (x, y);
            out[0] = c.getRed(), out[1] = c.getGreen(), out[2] = c.getBlue();
        }
    return p;
}

juce::Image imageOf (const Planes& p)
{
    juce::Image image (juce::Image::RGB, p.width, p.height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const auto channel = [] (float v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v)); };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
        {
            const auto* c = p.at (x, y);
            data.setPixelColour (x, y, juce::Colour (channel (c[0]), channel (c[1]), channel (c[2])));
        }
    return image;
}

double lanczos3 (double x)
{
    x = std::abs (x);
    if (x < 1.0e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const auto px = juce::MathConstants<double>::pi * x;
    return 3.0 * std::sin (px) * std::sin (px / 3.0) / (px * px);
}

/** One axis of a Lanczos-3 reduction (the kernel widened by the reduction,
    as image tools do), pixel centres aligned. */
Planes lanczosAxis (const Planes& in, int newLength, bool horizontal)
{
    const auto oldLength = horizontal ? in.width : in.height;
    const auto scale = (double) oldLength / newLength;
    const auto support = 3.0 * std::max (1.0, scale);
    Planes out { horizontal ? newLength : in.width, horizontal ? in.height : newLength, {} };
    out.rgb.assign ((size_t) (3 * out.width * out.height), 0.0f);

    for (int i = 0; i < newLength; ++i)
    {
        const auto centre = ((double) i + 0.5) * scale - 0.5;
        const auto first = std::max (0, (int) std::ceil (centre - support));
        const auto last = std::min (oldLength - 1, (int) std::floor (centre + support));
        std::vector<double> weights;
        auto sum = 0.0;
        for (int k = first; k <= last; ++k)
            sum += weights.emplace_back (lanczos3 (((double) k - centre) / std::max (1.0, scale)));

        const auto across = horizontal ? in.height : in.width;
        for (int j = 0; j < across; ++j)
        {
            double acc[3] {};
            for (int k = first; k <= last; ++k)
            {
                const auto* c = horizontal ? in.at (k, j) : in.at (j, k);
                for (int ch = 0; ch < 3; ++ch)
                    acc[ch] += weights[(size_t) (k - first)] * c[ch];
            }
            auto* o = horizontal ? out.at (i, j) : out.at (j, i);
            for (int ch = 0; ch < 3; ++ch)
                o[ch] = (float) (acc[ch] / sum);
        }
    }
    return out;
}

Planes lanczosTo (const Planes& in, int width, int height)
{
    return lanczosAxis (lanczosAxis (in, width, true), height, false);
}

struct Difference
{
    double mean = 0.0, p99 = 0.0;
};

/** Per pixel the mean absolute difference of red, green and blue (0..255),
    over the pixels the mask lets through: its mean and 99th percentile. */
Difference compare (const Planes& a, const Planes& b, const std::vector<bool>& counted)
{
    std::vector<float> d;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (counted[(size_t) (y * a.width + x)])
            {
                const auto* p = a.at (x, y);
                const auto* q = b.at (x, y);
                d.push_back ((std::abs (p[0] - q[0]) + std::abs (p[1] - q[1]) + std::abs (p[2] - q[2])) / 3.0f);
            }

    Difference result;
    if (d.empty())
        return result;
    for (auto v : d)
        result.mean += v;
    result.mean /= (double) d.size();
    const auto k = (size_t) std::floor (0.99 * (double) (d.size() - 1));
    std::nth_element (d.begin(), d.begin() + (std::ptrdiff_t) k, d.end());
    result.p99 = d[k];
    return result;
}

/** Everything that moves on its own: the five displays, the card, the meter,
    the clip lamp and the badge (its glow and blinking lamp). */
std::vector<bool> stillPixels (PanelProbe& p)
{
    std::vector<juce::Rectangle<int>> moving { p.designRect (layout::cardArea), p.meterRect,
                                               p.designRect (layout::clipLamp), p.designRect (layout::badge) };
    for (const auto& plate : p.plateRects)
        moving.push_back (plate);

    std::vector<bool> still ((size_t) (p.getWidth() * p.getHeight()), true);
    for (const auto& r : moving)
    {
        const auto area = r.expanded (2).getIntersection (p.getLocalBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                still[(size_t) (y * p.getWidth() + x)] = false;
    }
    return still;
}

/** A panel at work, held still. */
void setBusy (PanelFixture& f)
{
    struct Setting { const char* id; float value; };
    for (auto s : { Setting { ids::weight, 0.62f }, Setting { ids::heat, 0.35f }, Setting { ids::air, 0.8f },
                    Setting { ids::punch, 0.5f }, Setting { ids::ignite, 0.9f }, Setting { ids::in, 3.5f },
                    Setting { ids::out, -1.5f }, Setting { ids::limiterEnabled, 1.0f },
                    Setting { ids::limiterThreshold, -8.0f }, Setting { ids::limiterRelease, 250.0f } })
        f.set (s.id, s.value);
    f.panel->settle();
}

/** The panel's crop above the reference's, both enlarged three times
    without smoothing, so single pixels can be seen. */
juce::Image cropPair (const juce::Image& panel, const juce::Image& reference, juce::Rectangle<int> area)
{
    constexpr int zoom = 3;
    juce::Image pair (juce::Image::RGB, area.getWidth() * zoom, area.getHeight() * zoom * 2 + zoom, true);
    juce::Graphics g (pair);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (panel.getClippedImage (area), { 0.0f, 0.0f, (float) area.getWidth() * zoom, (float) area.getHeight() * zoom });
    g.drawImage (reference.getClippedImage (area), { 0.0f, (float) (area.getHeight() + 1) * zoom,
                                                     (float) area.getWidth() * zoom, (float) area.getHeight() * zoom });
    return pair;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

struct Size { int width, height; };
} // namespace

TEST (PanelScaling, EverySizeMatchesTheLargestDrawingScaledDown)
{
    // Figures (mean, 99th percentile of the per-pixel difference, 0..255)
    // with every picture drawn from full resolution by the framework's
    // bilinear filter: 3.04 / 33.6 at 820, 2.04 / 26.8 at 1200, 1.59 / 21.3 at
    // 1500. With the pictures area-averaged to their drawn sizes: 1.96 / 28.4,
    // 1.61 / 23.5, 1.34 / 18.4. The rest is what is drawn live at each size
    // (text, one-pixel ticks, knob pointers), which a filter of the large
    // drawing cannot match. Since the small print is set like a hinted font
    // (whole-pixel capitals, wider spacing, readouts on the plate no smaller
    // than 6-pixel capitals), the knob pointers keep a floor in pixels and
    // the resize grip keeps its size, the small sizes stand further from the
    // scaled-down large drawing on purpose: 2.49 / 42.3 at 820, 1.82 / 29.4
    // at 1200, 1.55 / 22.5 at 1500. The bounds sit just above those.
    struct Case { Size size; double mean, p99; };
    const Case cases[] { { { 820, 273 }, 2.7, 46.0 }, { { 1200, 400 }, 1.95, 32.0 },
                         { { 1500, 500 }, 1.65, 24.5 }, { { 1920, 640 }, 0.01, 0.01 } };

    const auto label = juce::SystemStats::getEnvironmentVariable ("VELVET_SCALING_LABEL", "current");
    const auto folder = juce::File (VELVET_SNAPSHOT_DIR).getSiblingFile ("scaling");

    PanelFixture f;
    setBusy (f);
    f.panel->setSize (1920, 640);
    f.panel->settle();
    const auto largest = planesOf (f.panel->snapshot());

    for (const auto& c : cases)
    {
        const auto [w, h] = c.size;
        f.panel->setSize (w, h);
        f.panel->settle();
        const auto shot = f.panel->snapshot();
        const auto reference = lanczosTo (largest, w, h);
        const auto d = compare (planesOf (shot), reference, stillPixels (*f.panel));
        const auto name = juce::String (w) + "x" + juce::String (h);

        std::cout << "[ scaling  ] " << label << " " << name << ": mean " << juce::String (d.mean, 2)
                  << ", 99th percentile " << juce::String (d.p99, 2) << std::endl;
        EXPECT_LE (d.mean, c.mean) << name;
        EXPECT_LE (d.p99, c.p99) << name;

        // INPUT, OUTPUT and the card's corner; the limiter with its printed scales.
        const auto referenceImage = imageOf (reference);
        EXPECT_TRUE (writePng (cropPair (shot, referenceImage, f.panel->designRect ({ 60, 380, 520, 200 })),
                              folder.getChildFile (label + "-" + name + "-left.png")));
        EXPECT_TRUE (writePng (cropPair (shot, referenceImage, f.panel->designRect ({ 1640, 190, 400, 380 })),
                              folder.getChildFile (label + "-" + name + "-limiter.png")));
    }
}

TEST (PanelScaling, AreaAveragingKeepsThinLinesAndFlatAreas)
{
    // A one-pixel black line on white, every fourth column, shrunk four times:
    // each output pixel holds exactly one line pixel, so every one is the
    // same grey (a point-sampling filter would give black or white columns).
    juce::Image stripes (juce::Image::ARGB, 64, 16, true);
    stripes.clear (stripes.getBounds(), juce::Colours::white);
    for (int x = 1; x < 64; x += 4)
        stripes.clear ({ x, 0, 1, 16 }, juce::Colours::black);

    const auto small = pictures::scaledTo (stripes, 16, 4);
    ASSERT_EQ (small.getBounds(), juce::Rectangle<int> (16, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_NEAR (small.getPixelAt (x, y).getRed(), 191, 1) << x << ", " << y;

    // A shrink by a fraction shares pixels between neighbours by area: the
    // total ink is kept.
    const auto third = pictures::scaledTo (stripes, 48, 12);
    double ink = 0.0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 48; ++x)
            ink += 255 - third.getPixelAt (x, y).getRed();
    EXPECT_NEAR (ink / (48.0 * 12.0), 255.0 / 4.0, 0.5);

    // Transparent edges stay clean: averaging premultiplied colour brings in
    // no dark fringe from the transparent pixels.
    juce::Image dot (juce::Image::ARGB, 8, 8, true);
    dot.clear ({ 2, 2, 4, 4 }, juce::Colour (0xffffc040));
    const auto half = pictures::scaledTo (dot, 4, 4);
    EXPECT_EQ (half.getPixelAt (1, 1), juce::Colour (0xffffc040));
    EXPECT_EQ (half.getPixelAt (0, 0).getAlpha(), 0);

    // Growing, the same size, a missing picture, an empty size.
    EXPECT_EQ (pictures::scaledTo (dot, 16, 16).getBounds(), juce::Rectangle<int> (16, 16));
    EXPECT_EQ (pictures::scaledTo (dot, 8, 8).getPixelData(), dot.getPixelData());
    EXPECT_FALSE (pictures::scaledTo ({}, 4, 4).isValid());
    EXPECT_FALSE (pictures::scaledTo (dot, 0, 4).isValid());

    // An RGB picture stays RGB.
    juce::Image rgb (juce::Image::RGB, 10, 10, true);
    EXPECT_EQ (pictures::scaledTo (rgb, 5, 5).getFormat(), juce::Image::RGB);
}
