// Pictures of the panel for looking at by eye (and for the README): the
// default and a busy state at the four sizes buyers try, a value being
// edited, the card in mid-turn and a switched-off section.
#include "PanelProbe.h"

#include <gtest/gtest.h>

using namespace velvet;
using namespace velvet::testing;

namespace
{
// Renders the panel off screen in chosen states and writes each picture as a PNG into one shared
// folder. Each test builds a new fixture for each picture or width, sets size and parameters,
// calls settle(), and only then touches animation values or the value editor before taking the
// snapshot. Most pictures are checked only for having been written, and some for their size. The
// last test also measures, comparing a snapshot without focus rings to one with them, pixel by
// pixel.
const juce::File snapshotDir (VELVET_SNAPSHOT_DIR);

// Parameters go in first, then settle(), and the animation values last, so that no call in here
// runs after they are set. The caller sizes the panel beforehand and takes its snapshot straight
// afterwards.
void makeBusy (PanelFixture& f)
{
    struct Setting { const char* id; float value; };
    for (auto s : { Setting { ids::weight, 0.62f }, Setting { ids::heat, 0.35f }, Setting { ids::air, 0.8f },
                    Setting { ids::punch, 0.5f }, Setting { ids::ignite, 0.9f }, Setting { ids::in, 3.5f },
                    Setting { ids::out, -1.5f }, Setting { ids::limiterEnabled, 1.0f },
                    Setting { ids::limiterThreshold, -8.0f }, Setting { ids::limiterRelease, 250.0f },
                    Setting { ids::tapeEnabled, 0.0f } })
        f.set (s.id, s.value);

    f.panel->settle();
    f.panel->anim.grSmoothed = 0.2f;
    f.panel->anim.clipLamp = 0.8f;
    f.panel->anim.badgeGlow = 0.6f;
    f.panel->anim.levelSmoothed = 0.5f;
    f.panel->anim.beatPulse = 0.4f;
    f.panel->anim.bodyPulse = 0.5f;
    f.panel->anim.beatDecay = 0.5f;
    f.panel->anim.highSmoothed = 0.4f;
    f.panel->anim.sunFrame = 7.3f;
    f.panel->anim.densityAngle = 0.8f;
}

bool writePng (const juce::Image& image, const juce::String& name)
{
    snapshotDir.createDirectory();
    auto file = snapshotDir.getChildFile (name);
    // A file output stream opens an existing file at its end, so without this the new PNG would be
    // appended to the one from the last run.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

TEST (PanelSnapshots, DefaultAndBusyAtFourSizes)
{
    struct Case { int width, height; bool busy; };
    for (auto c : { Case { 820, 273, false }, Case { 820, 273, true },
                    Case { 1200, 400, false }, Case { 1200, 400, true },
                    Case { 1500, 500, false }, Case { 1500, 500, true },
                    Case { 1920, 640, false }, Case { 1920, 640, true } })
    {
        const auto name = "panel-" + juce::String (c.width) + "x" + juce::String (c.height)
                        + (c.busy ? "-busy.png" : "-default.png");
        // A new fixture for each case keeps the busy values of one case out of the default picture
        // of the next.
        PanelFixture f;
        f.panel->setSize (c.width, c.height);

        if (c.busy)
            makeBusy (f);

        const auto image = f.panel->snapshot();
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        EXPECT_TRUE (writePng (image, name)) << name;
    }
}

TEST (PanelSnapshots, EditingCardTurnAndSwitchedOffSection)
{
    {
        PanelFixture f;
        f.set (ids::weight, 0.35f);
        f.panel->settle();
        auto* label = f.panel->sectionDial (0).valueLabel.getComponent();
        // A failed ASSERT leaves the whole test, so the two pictures below would not be written
        // either.
        ASSERT_NE (label, nullptr);
        label->showEditor();
        EXPECT_TRUE (writePng (f.panel->snapshot(), "panel-1200x400-editing.png"));
    }
    {
        PanelFixture f;
        f.panel->settle();
        f.panel->anim.cardClock = 20.3f;
        EXPECT_TRUE (writePng (f.panel->snapshot(), "panel-1200x400-card-turn.png"));
    }
    {
        PanelFixture f;
        f.set (ids::bodyEnabled, 0.0f);
        f.set (ids::weight, 0.62f);
        f.panel->settle();
        EXPECT_TRUE (writePng (f.panel->snapshot(), "panel-1200x400-body-off.png"));
    }
}

TEST (PanelSnapshots, FocusRingRoundAFaderCapAtTheTopIsDrawnWhole)
{
    // Both faders at the top of their travel, each with its focus ring: the
    // ring shows as much above the cap as below it, at the smallest, the
    // default and the largest size.
    for (auto width : { 820, 1200, 1920 })
    {
        PanelFixture f;
        // Whole-number division gives the same heights as the cases above: 820 / 3 is 273, 1200 /
        // 3 is 400, 1920 / 3 is 640.
        f.panel->setSize (width, width / 3);
        f.set (ids::limiterEnabled, 1.0f);
        f.set (ids::limiterThreshold, 0.0f);
        f.set (ids::limiterRelease, 1000.0f);
        f.panel->settle();
        // Taken after settling and before the rings are switched on, so that the rings are the one
        // thing changed between the two pictures.
        const auto plain = f.panel->snapshot();

        for (auto& fader : f.panel->faders)
            fader.showFocusRing (true);

        const auto ringed = f.panel->snapshot();
        EXPECT_TRUE (writePng (ringed, "panel-" + juce::String (width) + "x" + juce::String (width / 3) + "-focus-top.png"));

        for (auto& fader : f.panel->faders)
        {
            // The cap's centre for position 1 is relative to the fader; adding the fader's top
            // brings it into the snapshot's coordinates.
            const auto capY = fader.getY() + capCentreY (fader.travel, 1.0f);
            int above = 0, below = 0;
            // Ring pixels up to 12 outside the fader's own bounds are counted too.
            const auto area = fader.getBounds().expanded (12);

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto a = plain.getPixelAt (x, y), b = ringed.getPixelAt (x, y);
                    // The three channel differences are summed: 8 in each gives 24 and is ignored,
                    // 9 in each gives 27 and counts.
                    const auto differs = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                       + std::abs (a.getBlue() - b.getBlue()) > 24;
                    if (differs)
                        ((float) y < capY ? above : below)++;
                }

            // Without this minimum, a ring that is not drawn at all would pass the next check with
            // 0 above and 0 below. With 200 below, that check accepts 160 to 240 above.
            EXPECT_GT (below, 10) << fader.getTitle() << " at " << width;
            EXPECT_NEAR ((float) above, (float) below, 0.2f * (float) below)
                << fader.getTitle() << " at " << width << ": the ring's top half is drawn";
        }
    }
}
