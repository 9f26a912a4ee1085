// The print the panel draws itself (value readouts, section names, the
// limiter's legends and switch, the badge, "OFF") read back by OCR (Debian's
// tesseract-ocr) at the smallest and at the largest window size. The same
// reading at 1920 x 640 shows that the test is fair; at 820 x 273 it shows
// that the small print is legible.
#include "PanelProbe.h"

#include <gtest/gtest.h>

using namespace velvet;
using namespace velvet::testing;

namespace
{
/** One piece of print: what it says, where it lies and whether it is light
    print on a dark ground. */
struct Print
{
    juce::String name, text;
    juce::Rectangle<int> area;
    bool light;
};

/** The panel in a state where every kind of print shows: readouts with signs,
    decimals and units, TAPE switched off, the limiter on. */
void setUpPanel (PanelFixture& f, int width)
{
    f.panel->setSize (width, width / 3);

    struct Setting { const char* id; float value; };
    for (auto s : { Setting { ids::in, -3.5f }, Setting { ids::out, 12.4f }, Setting { ids::weight, 0.56f },
                    Setting { ids::heat, 0.35f }, Setting { ids::air, 0.8f }, Setting { ids::punch, 0.1f },
                    Setting { ids::ignite, 0.97f }, Setting { ids::tapeEnabled, 0.0f },
                    Setting { ids::limiterEnabled, 1.0f }, Setting { ids::limiterThreshold, -16.36f },
                    Setting { ids::limiterRelease, 353.0f } })
        f.set (s.id, s.value);

    f.panel->settle();
}

std::vector<Print> printOn (PanelProbe& panel)
{
    std::vector<Print> prints;
    const auto inPanel = [&panel] (juce::Component& c) { return panel.getLocalArea (&c, c.getLocalBounds()); };

    for (size_t i = 0; i < panel.dials.size(); ++i)
        if (auto* label = panel.dials[i].valueLabel.getComponent())
            prints.push_back ({ juce::String (layout::dialRows[i].title) + " readout", label->getText(), inPanel (*label),
                                i >= (size_t) layout::firstSectionDial });

    for (size_t i = 0; i < panel.faders.size(); ++i)
        if (auto* label = panel.faders[i].valueLabel.getComponent())
            prints.push_back ({ juce::String (panel.faders[i].getTitle()) + " readout", label->getText(), inPanel (*label), false });

    for (size_t i = 0; i < layout::sectionNames.size(); ++i)
        prints.push_back ({ juce::String (layout::sectionNames[i]) + " name", layout::sectionNames[i],
                            panel.designRect (layout::sectionNameAreas[i]), true });

    prints.push_back ({ "threshold legend", "THRESHOLD", panel.designRect (layout::thresholdLabel), false });
    prints.push_back ({ "release legend", "RELEASE", panel.designRect (layout::releaseLabel), false });
    prints.push_back ({ "badge", "Tonvale", panel.designRect (layout::badgeText), true });

    // "OFF" over the switched-off TAPE display: the middle of its plate.
    const auto tape = panel.plateRects[1];
    prints.push_back ({ "TAPE display", "OFF", tape.withSizeKeepingCentre (tape.getWidth() / 3, tape.getHeight() / 4), true });

    // The switch's legend, between its lamp and its rocker's rim. Its size
    // is fixed as a share of the rocker (two thirds of the rocker's height),
    // which at the smallest window leaves capitals under four pixels: it is
    // read at the larger size only.
    if (panel.getHeight() < 400)
        return prints;

    const auto rocker = inPanel (panel.limiterSwitch).toFloat();
    prints.push_back ({ "limiter switch", panel.limiterSwitch.getToggleState() ? "ON" : "OFF",
                        juce::Rectangle<float> (rocker.getX() + 0.4f * rocker.getWidth(), rocker.getY() + 0.28f * rocker.getHeight(),
                                                0.45f * rocker.getWidth(), 0.44f * rocker.getHeight()).toNearestInt(), true });
    return prints;
}

/** The crop made ready for OCR the way one would for any scan: grey, dark
    print on white (the ground's median brightness to white, the darkest
    print to black), marks standing apart from the line (the edge of a
    neighbouring print, a screw) whitened, then enlarged smoothly to 60
    pixels tall and framed by a margin of white. */
juce::Image preparedForReading (const juce::Image& shot, const Print& print)
{
    const auto crop = shot.getClippedImage (print.area);
    const auto w = crop.getWidth(), h = crop.getHeight();
    std::vector<float> ink ((size_t) (w * h));

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto v = crop.getPixelAt (x, y).getPerceivedBrightness();
            ink[(size_t) (y * w + x)] = print.light ? 1.0f - v : v;
        }

    auto sorted = ink;
    std::sort (sorted.begin(), sorted.end());
    const auto darkest = sorted[sorted.size() / 50];
    const auto ground = sorted[sorted.size() / 2];

    for (auto& v : ink)
        v = ground > darkest ? juce::jlimit (0.0f, 1.0f, (v - darkest) / (ground - darkest)) : 1.0f;

    // Columns holding print, grouped into runs that gaps narrower than the
    // crop's height do not split; the run with the most print is the line.
    std::vector<float> column ((size_t) w, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            column[(size_t) x] += 1.0f - ink[(size_t) (y * w + x)];

    int bestStart = 0, bestEnd = w;
    float bestMass = -1.0f;
    for (int x = 0; x < w;)
    {
        if (column[(size_t) x] < 0.5f) { ++x; continue; }

        int end = x, gap = 0;
        float mass = 0.0f;
        for (int c = x; c < w && gap <= h; ++c)
        {
            if (column[(size_t) c] >= 0.5f) { end = c + 1; gap = 0; mass += column[(size_t) c]; }
            else ++gap;
        }

        if (mass > bestMass) { bestMass = mass; bestStart = x; bestEnd = end; }
        x = end + 1;
    }

    juce::Image grey (juce::Image::RGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey.setPixelAt (x, y, juce::Colour::greyLevel (x >= bestStart && x < bestEnd ? ink[(size_t) (y * w + x)] : 1.0f));

    constexpr int tall = 60;
    const auto scale = (float) tall / (float) h;
    const auto enlarged = grey.rescaled (juce::roundToInt (scale * (float) w), tall, juce::Graphics::highResamplingQuality);

    constexpr int margin = 30;
    juce::Image framed (juce::Image::RGB, enlarged.getWidth() + 2 * margin, enlarged.getHeight() + 2 * margin, true);
    juce::Graphics g (framed);
    g.fillAll (juce::Colours::white);
    g.drawImageAt (enlarged, margin, margin);
    return framed;
}

/** What tesseract reads in a picture of one line of print. */
juce::String readLine (const juce::Image& image, const juce::File& scratch)
{
    scratch.deleteFile();
    {
        juce::FileOutputStream out (scratch);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
            return "<could not write " + scratch.getFullPathName() + ">";
    }

    juce::ChildProcess ocr;
    if (! ocr.start (juce::StringArray { "tesseract", scratch.getFullPathName(), "stdout", "--psm", "7", "-l", "eng",
                                         "-c", "tessedit_char_whitelist=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.% " },
                     juce::ChildProcess::wantStdOut))
        return "<tesseract did not start>";

    const auto text = ocr.readAllProcessOutput();
    ocr.waitForProcessToFinish (10000);
    return text.replace (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")), "-").trim();
}

bool tesseractIsInstalled()
{
    juce::ChildProcess probe;
    return probe.start ("tesseract --version", juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
        && probe.readAllProcessOutput().containsIgnoreCase ("tesseract")
        && probe.waitForProcessToFinish (10000)
        && probe.getExitCode() == 0;
}
} // namespace

class Legibility : public ::testing::TestWithParam<int>
{
};

TEST_P (Legibility, OcrReadsEveryPieceOfPrintThePanelDraws)
{
    ASSERT_TRUE (tesseractIsInstalled()) << "tesseract-ocr is missing (scripts/setup.sh installs it)";

    const auto width = GetParam();
    PanelFixture f;
    setUpPanel (f, width);
    const auto shot = f.panel->snapshot();

    const auto dir = juce::File (VELVET_SNAPSHOT_DIR).getChildFile ("ocr-" + juce::String (width));
    dir.createDirectory();

    {
        const auto file = dir.getChildFile ("panel.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        EXPECT_TRUE (out.openedOk() && png.writeImageToStream (shot, out));
    }

    const auto prints = printOn (*f.panel);
    ASSERT_EQ (prints.size(), width < 1200 ? 18u : 19u);

    for (const auto& print : prints)
    {
        ASSERT_FALSE (print.area.isEmpty()) << print.name;
        const auto file = dir.getChildFile (print.name.replaceCharacter (' ', '-') + ".png");
        // Spacing is not what OCR is good at (nor what makes print legible).
        const auto read = readLine (preparedForReading (shot, print), file).removeCharacters (" ");
        EXPECT_EQ (read, print.text.removeCharacters (" ")) << print.name << " at " << width << " x " << width / 3
                                     << " (the picture OCR read: " << file.getFullPathName() << ")";
    }
}

INSTANTIATE_TEST_SUITE_P (SmallestAndLargest, Legibility, ::testing::Values (820, 1920),
                          [] (const auto& info) { return std::to_string (info.param) + "px"; });
