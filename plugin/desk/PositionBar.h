#pragma once

#include "plugin/desk/DeskSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velvet::desk
{
/** The track's waveform overview with the played part lit and the playhead;
    a click or a drag moves playback there. Message thread. */
class PositionBar final : public juce::Component
{
public:
    explicit PositionBar (DeskSession& session);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    void seekTo (const juce::MouseEvent&);

    DeskSession& session;
};
} // namespace velvet::desk
