// The desk window drawn without a screen at two sizes: the panel keeps its
// 3:1 sizes and the strip scales with it. The pictures land in
// build/snapshots/ (the README's picture is one of them).
#include "DeskTestSupport.h"
#include "plugin/desk/DeskLayout.h"
#include "plugin/desk/DeskSession.h"
#include "plugin/desk/DeskView.h"
#include "plugin/desk/ExportPanel.h"

using namespace velvet::desk;
using namespace velvet::desk::test;

class DeskSnapshot : public ScratchTest {};

TEST_F (DeskSnapshot, TheWindowAtTwoSizes)
{
    const double rate = 44100.0;
    const auto song = file ("Demo Mix.wav");
    // Twenty seconds, quiet for the first eight and loud after that. The playback below stops
    // about a second into the loud part, which gives the meters something to show.
    writeWav (song, rate, 2, (int) rate * 20, [&] (int ch, int i) { return programme (ch, i, rate, i < rate * 8 ? 0.1f : 0.6f); });

    juce::PropertiesFile::Options options;
    options.applicationName = "desk-snapshot";
    options.folderName = directory.getFullPathName();
    juce::PropertiesFile settings (options);
    auto processor = makeProcessor ({ { "weight", 0.35f }, { "heat", 0.3f }, { "air", 0.25f }, { "punch", 0.3f },
                                      { "limiter_enabled", 1.0f }, { "limiter_threshold", -4.0f } });
    DeskSession session (*processor, [] { return std::unique_ptr<juce::AudioProcessor> (new VelvetPress()); }, settings);
    session.player.setDeviceFormat (48000.0, 512, 2, 2);
    ASSERT_EQ (session.openNow (song), "");
    session.player.setPlaying (true);

    // Nine seconds in, the meters fed as the timer would feed them.
    for (int piece = 0; piece < 36; ++piece)
    {
        // 36 pieces of 12000 frames at the device's 48 kHz are 432000 frames, or nine seconds,
        // with a tick after each quarter second.
        playThrough (session.player, 12000, 512);
        session.tick();
    }
    // The matched gain is worked out in the background and arrives through tick(). Nothing is
    // asserted here: after at least 20 s without a result the pictures are drawn all the same.
    for (int i = 0; i < 4000 && ! session.match.gainDb().has_value(); ++i)
    {
        session.tick();
        juce::Thread::sleep (5);
    }
    session.player.setComparing (false);

    DeskView view (session, *processor, {});
    // A folder fixed at build time, outside the scratch directory, so the pictures outlive the
    // test.
    const juce::File folder (VELVET_SNAPSHOT_DIR);
    folder.createDirectory();

    for (int width : { 820, 1200 })
    {
        const auto size = DeskView::sizeForWidth (width);
        view.setSize (size.x, size.y);
        // Fatal, since the checks that follow dereference the panel.
        ASSERT_NE (view.panel(), nullptr);
        EXPECT_EQ (view.panel()->getWidth(), width);
        EXPECT_EQ (view.panel()->getHeight(), layout::panelHeight (width));
        EXPECT_EQ (view.strip().getHeight(), layout::stripHeight (width));
        // Together with the two heights above, this shows that the strip ends exactly at the
        // window's lower edge.
        EXPECT_EQ (view.strip().getBottom(), size.y);

        // No timer runs here, so the strip is brought up to date by hand before it is drawn.
        view.strip().refresh();
        const auto image = view.createComponentSnapshot (view.getLocalBounds());
        EXPECT_EQ (image.getWidth(), width);

        const auto png = folder.getChildFile ("desk-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png");
        // FileOutputStream appends to an existing file, so without the deletion a second run would
        // leave the old picture in front and the new one behind it.
        png.deleteFile();
        juce::FileOutputStream out (png);
        juce::PNGImageFormat format;
        EXPECT_TRUE (out.openedOk() && format.writeImageToStream (image, out)) << png.getFullPathName();
    }

    // The Export dialog beside it.
    ExportJob job ([] { return std::unique_ptr<juce::AudioProcessor> (new VelvetPress()); });
    // Nothing here gives the panel a size; the picture takes the bounds it has after construction.
    // The job is never started.
    ExportPanel exportPanel (session, *processor, job);
    {
        const auto png = folder.getChildFile ("desk-export.png");
        png.deleteFile();
        juce::FileOutputStream out (png);
        juce::PNGImageFormat format;
        EXPECT_TRUE (out.openedOk() && format.writeImageToStream (exportPanel.createComponentSnapshot (exportPanel.getLocalBounds()), out));
    }

    // Sizes outside the panel's are brought within them.
    EXPECT_EQ (DeskView::sizeForWidth (400).x, layout::minWidth);
    EXPECT_EQ (DeskView::sizeForWidth (4000).x, layout::maxWidth);
}

TEST_F (DeskSnapshot, TheDesksKeys)
{
    const auto song = file ("song.wav");
    writeWav (song, 48000.0, 2, 48000, [] (int ch, int i) { return programme (ch, i, 48000.0, 0.3f); });
    juce::PropertiesFile::Options options;
    options.applicationName = "desk-keys";
    options.folderName = directory.getFullPathName();
    juce::PropertiesFile settings (options);
    auto processor = makeProcessor();
    DeskSession session (*processor, [] { return std::unique_ptr<juce::AudioProcessor> (new VelvetPress()); }, settings);
    ASSERT_EQ (session.openNow (song), "");
    int opened = 0;
    // The first callback counts calls and the other three stay empty, so the keys tried here must
    // not depend on them.
    DeskView view (session, *processor, { [&] { ++opened; }, {}, {}, {} });

    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (session.player.isPlaying());
    // The same key again, so it has to toggle: two presses lead back to stopped.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (session.player.isPlaying());

    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('c', {}, 'c')));
    EXPECT_TRUE (session.player.isComparing());
    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('l', {}, 'l')));
    EXPECT_TRUE (session.player.isLooping());
    // The text character is 0, so the shortcut must be recognised by key code and modifier. JUCE's
    // commandModifier is Cmd on macOS and Ctrl elsewhere.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('O', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (opened, 1);

    // Keys the desk does not use go on to whoever wants them.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('x', {}, 'x')));
    // Shift turns the space bar into another key. Returning false matters, because JUCE then
    // offers the key to the parent component.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
}
