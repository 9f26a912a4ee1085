#pragma once

#include "plugin/desk/DeskSession.h"
#include "plugin/desk/DeskStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

namespace velvet::desk
{
/** The desk window's content: a menu bar, the processor's own panel exactly
    as a host shows it, and the strip below. Takes dropped files and the
    desk's keys: Space plays or pauses (unless a panel control reached by Tab
    wants it), C compares, L loops, M unmutes the live input, Ctrl+O opens,
    Ctrl+E exports. Message thread. */
class DeskView final : public juce::Component,
                       public juce::FileDragAndDropTarget,
                       private juce::KeyListener,
                       private juce::MenuBarModel
{
public:
    /** What the menu, the keys and the strip ask the app to do. */
    struct Commands
    {
        std::function<void()> open, exportMaster, deviceSettings, quit;
    };

    DeskView (DeskSession& session, juce::AudioProcessor& processor, Commands commands);
    ~DeskView() override;

    /** The size the window's content takes at a width (clamped to the panel's sizes). */
    static juce::Point<int> sizeForWidth (int width);

    void resized() override;
    void paint (juce::Graphics&) override;
    void childBoundsChanged (juce::Component* child) override;
    bool keyPressed (const juce::KeyPress&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    juce::AudioProcessorEditor* panel() const noexcept { return editor.get(); }
    DeskStrip& strip() noexcept { return stripComponent; }

private:
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    bool handleDeskKey (const juce::KeyPress&);
    void listenToPanelKeys (juce::Component&);

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override;
    void menuItemSelected (int itemId, int menuIndex) override;

    DeskSession& session;
    Commands commands;
    juce::MenuBarComponent menuBar { this };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    DeskStrip stripComponent { session };
    bool layingOut = false;
};
} // namespace velvet::desk
