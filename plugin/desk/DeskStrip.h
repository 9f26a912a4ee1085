#pragma once

#include "plugin/desk/DeskSession.h"
#include "plugin/desk/PositionBar.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace velvet::desk
{
/** The strip under the panel: the position bar, the transport, Compare with
    its matched gain, Export, the meters (short-term and integrated loudness,
    true peak) and one status line. Everything scales with the width.
    Message thread. */
class DeskStrip final : public juce::Component,
                        private juce::Timer
{
public:
    explicit DeskStrip (DeskSession& session);
    ~DeskStrip() override;

    /** What the Open and Export buttons ask the app for. */
    std::function<void()> onOpen, onExport;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Brings the buttons up to date with the session. */
    void refresh();

private:
    void timerCallback() override;
    juce::Rectangle<int> meterArea() const;
    juce::Rectangle<int> statusArea() const;

    DeskSession& session;
    PositionBar bar { session };
    juce::TextButton open { "Open..." }, play { "Play" }, loop { "Loop" }, compare { "Compare" }, exportButton { "Export master..." };
    juce::LookAndFeel_V4 look;
    MeterReadings shown;
    double shownPosition = -1.0;
    juce::String shownStatus;
};
} // namespace velvet::desk
