/*
 * Shows the session's state and turns clicks into calls on the session or on the app's callbacks.
 * State reaches the screen in two ways: refresh() sets the buttons on demand, while a 30 Hz timer
 * polls position, meters and status and repaints just the areas whose values moved. The meter and
 * status areas are measured from the Export button's bounds, so resized() has to place the buttons
 * before either area means anything.
 */
#include "plugin/desk/DeskStrip.h"
#include "plugin/desk/DeskColours.h"
#include "plugin/desk/DeskLayout.h"

#include <cmath>

namespace velvet::desk
{
namespace
{
    // A reading that is infinite or not a number prints as dashes with the unit; -14.26 prints as
    // "-14.3 LUFS".
    juce::String levelText (double value, const char* unit)
    {
        return std::isfinite (value) ? juce::String (value, 1) + " " + unit : juce::String ("-- ") + unit;
    }

    // Cuts to whole tenths before splitting, so rounding can't carry into the seconds: 59.96 s
    // shows 0:59.9, not 0:60.0. For 83.47 s, 834 tenths give 1 minute, 23 seconds and 4 tenths,
    // "1:23.4".
    juce::String clockText (double seconds)
    {
        const auto tenths = (int) std::floor (seconds * 10.0);
        return juce::String (tenths / 600) + ":" + juce::String ((tenths / 10) % 60).paddedLeft ('0', 2) + "." + juce::String (tenths % 10);
    }
}

DeskStrip::DeskStrip (DeskSession& s) : session (s)
{
    look.setColour (juce::TextButton::buttonColourId, colours::button);
    look.setColour (juce::TextButton::buttonOnColourId, colours::buttonOn);
    look.setColour (juce::TextButton::textColourOffId, colours::text);
    look.setColour (juce::TextButton::textColourOnId, colours::text);
    look.setColour (juce::ComboBox::outlineColourId, colours::well);
    setLookAndFeel (&look);

    addAndMakeVisible (bar);

    for (auto* button : { &open, &play, &loop, &compare, &exportButton })
    {
        // The keys belong to the desk and the panel, never to a button.
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }

    // The session owns these two states. A click only asks it for the opposite, and refresh()
    // lights the button from what the session then holds, so a change made by key or menu shows
    // the same way.
    loop.setClickingTogglesState (false);
    compare.setClickingTogglesState (false);
    open.onClick = [this] { if (onOpen) onOpen(); };
    exportButton.onClick = [this] { if (onExport) onExport(); };
    play.onClick = [this] { session.togglePlay(); };
    loop.onClick = [this] { session.setLooping (! session.player.isLooping()); };
    compare.onClick = [this] { session.setComparing (! session.player.isComparing()); };

    open.setTooltip ("Open a WAV, AIFF or FLAC file (Ctrl+O), or drop one on the window");
    play.setTooltip ("Play or pause (Space)");
    loop.setTooltip ("Play the track round and round (L)");
    compare.setTooltip ("Hear the original at the master's loudness (C)");
    exportButton.setTooltip ("Master the whole track to a file (Ctrl+E)");

    refresh();
    startTimerHz (30);
}

DeskStrip::~DeskStrip()
{
    // `look` is declared after the buttons and so is destroyed before them; letting go of it here
    // keeps the strip and its children from pointing at a dead object.
    setLookAndFeel (nullptr);
}

// Sets the toggles without notification, because a notified toggle would run onClick and flip the
// session's state again. Loop and Compare stay enabled with no track open, so they can be chosen
// beforehand; Play and Export need a track.
void DeskStrip::refresh()
{
    const bool hasTrack = session.player.track() != nullptr;
    play.setButtonText (session.player.isPlaying() ? "Pause" : "Play");
    play.setEnabled (hasTrack);
    loop.setToggleState (session.player.isLooping(), juce::dontSendNotification);
    compare.setToggleState (session.player.isComparing(), juce::dontSendNotification);
    compare.setButtonText (hasTrack ? "Compare " + session.compareGainText() : juce::String ("Compare"));
    exportButton.setEnabled (hasTrack);
    repaint();
}

void DeskStrip::timerCallback()
{
    const auto& now = session.meters.readings();
    const auto position = session.positionSeconds();
    const auto status = session.statusLine();

    // The button's own label serves as the record of the play state last shown, which catches
    // playback that started or stopped without a call to refresh().
    if (play.getButtonText() != (session.player.isPlaying() ? "Pause" : "Play"))
        refresh();

    // Exact comparison is intended: a position that stands still costs no repaint. The meter area
    // is included because its last cell shows the time.
    if (position != shownPosition)
    {
        shownPosition = position;
        bar.repaint();
        repaint (meterArea());
    }

    if (now.shortTermLufs != shown.shortTermLufs || now.integratedLufs != shown.integratedLufs || now.truePeakDb != shown.truePeakDb)
    {
        shown = now;
        repaint (meterArea());
    }

    if (status != shownStatus)
    {
        shownStatus = status;
        repaint (statusArea());
    }
}

// Takes what is left to the right of Export: a gap of 12 before it and a margin of 8 after it,
// hence the 20. At scale 1 Export ends at 518, so the meters start at 530.
juce::Rectangle<int> DeskStrip::meterArea() const
{
    const auto s = layout::scale (getWidth());
    return { exportButton.getRight() + juce::roundToInt (12 * s), exportButton.getY(),
             getWidth() - exportButton.getRight() - juce::roundToInt (20 * s), exportButton.getHeight() };
}

juce::Rectangle<int> DeskStrip::statusArea() const
{
    const auto s = layout::scale (getWidth());
    return { juce::roundToInt (8 * s), exportButton.getBottom() + juce::roundToInt (2 * s),
             getWidth() - juce::roundToInt (16 * s), getHeight() - exportButton.getBottom() - juce::roundToInt (4 * s) };
}

void DeskStrip::resized()
{
    const auto s = layout::scale (getWidth());
    const auto px = [s] (float v) { return juce::roundToInt (v * s); };

    bar.setBounds (px (8), px (6), getWidth() - px (16), px (42));

    int x = px (8);
    const int y = px (54), h = px (28);
    // Each x adds widths that are already rounded, so neighbours keep the same gap at any scale.
    // At scale 1 the buttons start at 8, 88, 168, 234 and 390.
    for (auto [button, width] : { std::pair { &open, 74.0f }, std::pair { &play, 74.0f }, std::pair { &loop, 60.0f },
                                  std::pair { &compare, 150.0f }, std::pair { &exportButton, 128.0f } })
    {
        button->setBounds (x, y, px (width), h);
        x += px (width) + px (6);
    }
}

void DeskStrip::paint (juce::Graphics& g)
{
    const auto s = layout::scale (getWidth());
    g.fillAll (colours::strip);
    g.setColour (colours::well);
    g.fillRect (0, 0, getWidth(), juce::jmax (1, juce::roundToInt (2 * s)));

    const auto* track = session.player.track();
    const auto meters = meterArea();
    const auto& readingsNow = session.meters.readings();
    g.setFont (juce::Font (15.0f * s));

    struct Reading { const char* label; juce::String value; };
    const Reading readings[] { { "SHORT-TERM", levelText (readingsNow.shortTermLufs, "LUFS") },
                               { "INTEGRATED", levelText (readingsNow.integratedLufs, "LUFS") },
                               { "TRUE PEAK", levelText (readingsNow.truePeakDb, "dBTP") },
                               { "TIME", track != nullptr ? clockText (session.positionSeconds()) + " / " + clockText (track->seconds())
                                                          : juce::String ("--") } };
    // Whole-pixel division; up to three pixels stay unused at the right.
    const int cell = meters.getWidth() / 4;

    for (int i = 0; i < 4; ++i)
    {
        const auto area = meters.withX (meters.getX() + i * cell).withWidth (cell);
        g.setColour (colours::dimText);
        g.setFont (juce::Font (10.0f * s, juce::Font::bold));
        g.drawText (readings[i].label, area.withHeight (area.getHeight() / 2), juce::Justification::centredLeft);
        // Only the true-peak cell can warn, and only above -1 dBTP; exactly -1.0 keeps the normal
        // colour.
        g.setColour (i == 2 && readingsNow.truePeakDb > -1.0 ? colours::warning : colours::text);
        g.setFont (juce::Font (15.0f * s, juce::Font::bold));
        // The value starts slightly above the middle to give its larger font room: in a 28 px row
        // the label has the top 14 px and the value the lower 16.
        g.drawText (readings[i].value, area.withTrimmedTop (area.getHeight() / 2 - juce::roundToInt (2 * s)), juce::Justification::centredLeft);
    }

    const auto status = session.statusLine();
    // The warning colour hangs on the first words of the status text, so rewording one of these
    // lines in the session means changing it here too.
    const bool warning = status.startsWith ("Cannot") || status.startsWith ("No audio") || status.startsWith ("Live input muted");
    g.setColour (warning ? colours::warning : colours::dimText);
    g.setFont (juce::Font (13.0f * s));
    g.drawFittedText (status, statusArea(), juce::Justification::centredLeft, 1, 0.8f);
}
} // namespace velvet::desk
