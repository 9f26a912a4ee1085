/*
 * Films the editor in simulated time and writes the snapshots as PNG contact sheets. The fixture
 * supplies an editor whose clock the test advances, and each tick feeds it music and gain
 * reduction. Snapshots taken between short stretches of playing are scaled, laid out in a grid and
 * saved. The expectations cover only the writing of the files.
 */
#include "support/EditorProbe.h"

#include <gtest/gtest.h>

using namespace velvet;
using namespace velvet::testing;

namespace
{
/** Frames laid out left to right, wrapping after `columns`, each scaled by `scale`. */
juce::Image strip (const std::vector<juce::Image>& frames, int columns, float scale)
{
    // The first frame sets the cell size for the whole sheet, so the list must not be empty.
    const auto fw = juce::roundToInt ((float) frames.front().getWidth() * scale);
    const auto fh = juce::roundToInt ((float) frames.front().getHeight() * scale);
    // Rounds up, so that a last row which is only partly filled still gets its space.
    const auto rows = ((int) frames.size() + columns - 1) / columns;
    juce::Image out (juce::Image::RGB, fw * columns, fh * rows, true);
    juce::Graphics g (out);
    g.fillAll (juce::Colours::black);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    for (size_t i = 0; i < frames.size(); ++i)
        g.drawImage (frames[i], juce::Rectangle<int> ((int) i % columns * fw, (int) i / columns * fh, fw, fh).toFloat());

    return out;
}

bool writePng (const juce::Image& image, const juce::String& name)
{
    const juce::File dir (VELVET_ANIMATION_STRIP_DIR);
    dir.createDirectory();
    const auto file = dir.getChildFile (name);
    // A JUCE file stream opens an existing file at its end, so without this a second run would
    // append to the old picture.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

class AnimationStrip : public ::testing::Test, protected EditorFixture
{
protected:
    EditorProbe& ed = *editor;
    double musicClock = 0.0;

    void playFor (double seconds)
    {
        ed.run (seconds, [this] {
            // The clock belongs to the fixture, so the music runs on from one call to the next
            // instead of starting again at each frame.
            musicClock += EditorProbe::tickMs / 1000.0;
            publishMusic (musicClock);
            gainReduction = 0.12f + 0.1f * (float) std::sin (musicClock * 5.0);
        });
    }
};
} // namespace

// Not a check of pixels: a record of the motion over simulated time, to be
// looked at by eye (animation/panel-strip.png and animation/card-turn.png in
// the build directory).
TEST_F (AnimationStrip, WritesThePanelInMotionAndTheCardTurning)
{
    setParameter (ids::weight, 0.7f);
    setParameter (ids::heat, 0.55f);
    setParameter (ids::air, 0.8f);
    setParameter (ids::punch, 0.6f);
    setParameter (ids::ignite, 0.75f);
    setParameter (ids::limiterEnabled, 1.0f);
    // Lets the controls and levels settle before the first frame.
    playFor (0.5);

    std::vector<juce::Image> frames;
    for (int i = 0; i < 8; ++i)
    {
        if (i == 4)
        {
            record.clipFlag = 1;
            setParameter (ids::densityEnabled, 0.0f); // half faded in the next frames
        }
        playFor (0.1);
        frames.push_back (ed.createComponentSnapshot (ed.getLocalBounds(), true, 1.0f));
    }
    EXPECT_TRUE (writePng (strip (frames, 2, 0.5f), "panel-strip.png"));
    // Frames 3 to 6: the last one before the clip and the switched-off section, then three after
    // it.
    EXPECT_TRUE (writePng (strip ({ frames.begin() + 3, frames.begin() + 7 }, 2, 0.5f), "panel-in-motion.png"));

    // The card: jump its clock to just before the turn, then film both turns.
    std::vector<juce::Image> card;
    const auto cardArea = ed.design (layout::cardArea);
    // The card's clock is the time since cardStartMs, so this sets it to 19.95 s, 50 ms before the
    // first turn.
    ed.anim.cardStartMs = ed.now - 19950.0;
    for (int i = 0; i < 10; ++i)
    {
        playFor (0.075);
        card.push_back (ed.createComponentSnapshot (cardArea, true, 1.0f));
    }
    // Now 24.1 s, 40 ms before the turn back. Ten steps of 75 ms ask for 0.75 s, longer than the
    // 0.64 s turn.
    ed.anim.cardStartMs = ed.now - 24100.0;
    for (int i = 0; i < 10; ++i)
    {
        playFor (0.075);
        card.push_back (ed.createComponentSnapshot (cardArea, true, 1.0f));
    }
    // Ten columns put each turn on a row of its own.
    EXPECT_TRUE (writePng (strip (card, 10, 1.0f), "card-turn.png"));
    EXPECT_TRUE (writePng (strip ({ card.begin(), card.begin() + 8 }, 8, 1.0f), "card-turn-first.png"));
}
