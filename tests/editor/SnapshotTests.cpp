// Pictures of the panel for looking at by eye (and for the README), in the
// default state and in a busy one, at the initial and the largest size.
#include "PanelProbe.h"

#include <gtest/gtest.h>

using namespace velvet;
using namespace velvet::testing;

namespace
{
const juce::File snapshotDir (VELVET_SNAPSHOT_DIR);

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
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

TEST (PanelSnapshots, DefaultAndBusyAtBothSizes)
{
    struct Case { int width, height; bool busy; const char* name; };
    for (auto c : { Case { 1200, 400, false, "panel-1200x400-default.png" },
                    Case { 1200, 400, true, "panel-1200x400-busy.png" },
                    Case { 1920, 640, false, "panel-1920x640-default.png" },
                    Case { 1920, 640, true, "panel-1920x640-busy.png" } })
    {
        PanelFixture f;
        f.panel->setSize (c.width, c.height);

        if (c.busy)
            makeBusy (f);

        const auto image = f.panel->snapshot();
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        EXPECT_TRUE (writePng (image, c.name)) << c.name;
    }
}
