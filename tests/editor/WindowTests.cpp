// The panel in a real window on an X display: when the window grows, the
// area it uncovers shows the plate's colour at once, before the panel has
// painted there (the framework's windows have no background of their own,
// so the window system would otherwise show what lay beneath, white under
// common window managers).
#include "PanelProbe.h"
#include "WindowTestSupport.h"
#include "XTestPointer.h"

#include <gtest/gtest.h>

using namespace velvet;
using namespace velvet::testing;

namespace
{
const auto* const environment = ::testing::AddGlobalTestEnvironment (new WindowEnvironment);
} // namespace

TEST (PanelWindow, AGrowingWindowShowsThePlateNeverWhiteBeforeThePanelPaints)
{
    XTestPointer screen;
    ASSERT_TRUE (screen.isOpen());

    PanelFixture f;
    f.panel->setTopLeftPosition (20, 20);
    f.panel->addToDesktop (0);
    f.panel->setVisible (true);
    // Long enough for the panel's timer to have run at any build's pace.
    pump (1500);

    auto* peer = f.panel->getPeer();
    ASSERT_NE (peer, nullptr);

    // Grow the window the way a window manager does, without letting the
    // panel run: what shows in the new area is the window system's doing.
    screen.resizeWindow (peer->getNativeHandle(), 1500, 500);
    const auto uncovered = screen.grab ({ 20 + 1250, 20 + 420, 200, 60 });
    ASSERT_EQ (uncovered.size(), 200 * 60);

    const auto plate = juce::Colour (f.panel->scaledBackdrop.getPixelAt (10, 10));
    int white = 0, plateColoured = 0;
    for (auto pixel : uncovered)
    {
        const auto c = juce::Colour ((juce::uint32) pixel | 0xff000000u);
        white += c.getPerceivedBrightness() > 0.97f ? 1 : 0;
        plateColoured += std::abs (c.getPerceivedBrightness() - plate.getPerceivedBrightness()) < 0.12f ? 1 : 0;
    }

    EXPECT_EQ (white, 0) << "first pixel " << juce::String::toHexString ((int) uncovered[0]);
    EXPECT_EQ (plateColoured, uncovered.size()) << "first pixel " << juce::String::toHexString ((int) uncovered[0]) << ", plate " << plate.toDisplayString (false);

    f.panel->removeFromDesktop();
    pump (20);
}
