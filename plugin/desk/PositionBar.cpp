/*
 * Draws a track's overview as one-pixel columns mirrored about the middle line, and turns mouse
 * positions into seeks. Each paint takes the track and the position from the session, and seekTo()
 * gives it a fraction of the width, so no position is kept here.
 */
#include "plugin/desk/PositionBar.h"
#include "plugin/desk/DeskColours.h"

namespace velvet::desk
{
PositionBar::PositionBar (DeskSession& s) : session (s)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PositionBar::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (colours::well);
    g.fillRoundedRectangle (area, 3.0f);

    const auto* track = session.player.track();
    if (track == nullptr || track->overview.empty())
    {
        g.setColour (colours::dimText);
        g.setFont (area.getHeight() * 0.4f);
        g.drawText ("Drop a WAV, AIFF or FLAC file here", area, juce::Justification::centred);
        return;
    }

    const auto played = (float) session.positionFraction();
    const auto middle = area.getCentreY();
    const auto halfHeight = area.getHeight() * 0.45f;
    const int columns = juce::jmax (1, getWidth());

    for (int x = 0; x < columns; ++x)
    {
        // Each column shows the highest peak of its slice: with 1000 points and 400 columns,
        // column 1 takes points 2 to 4. It takes at least one point, so a bar wider than the
        // overview repeats points.
        const auto first = (size_t) (x * (int) track->overview.size() / columns);
        const auto last = juce::jmax (first + 1, (size_t) ((x + 1) * (int) track->overview.size() / columns));
        float peak = 0.0f;
        for (auto i = first; i < last && i < track->overview.size(); ++i)
            peak = juce::jmax (peak, track->overview[i]);

        const auto h = juce::jmin (1.0f, peak) * halfHeight;
        g.setColour ((float) x / (float) columns < played ? colours::wavePlayed : colours::wave);
        // A silent column still gets a line one pixel high.
        g.fillRect ((float) x, middle - h, 1.0f, juce::jmax (1.0f, 2.0f * h));
    }

    g.setColour (colours::playhead);
    g.fillRect (played * area.getWidth() - 1.0f, 0.0f, 2.0f, area.getHeight());
}

void PositionBar::mouseDown (const juce::MouseEvent& e) { seekTo (e); }
void PositionBar::mouseDrag (const juce::MouseEvent& e) { seekTo (e); }

void PositionBar::seekTo (const juce::MouseEvent& e)
{
    if (getWidth() > 0)
        session.seekToFraction ((double) e.x / (double) getWidth());
}
} // namespace velvet::desk
