/*
 * Stacks the menu bar, the processor's panel and the strip, and routes keys, menu items and strip
 * buttons to the session or to the app's commands. Keys arrive through the view's own keyPressed
 * or through a listener on the panel's components, and both end in handleDeskKey(). Session
 * changes come back through session.onChange, a single slot this view holds for its lifetime.
 * Sizing runs both ways: resized() sizes the panel, and a panel that resizes itself makes the
 * window follow.
 */
#include "plugin/desk/DeskView.h"
#include "plugin/desk/DeskColours.h"
#include "plugin/desk/DeskLayout.h"
#include "editor/PanelControl.h"

namespace velvet::desk
{
namespace
{
    // Numbering starts at 1 because JUCE menus reserve 0 for "nothing chosen".
    enum MenuItem
    {
        openItem = 1, exportItem, quitItem,
        playItem, loopItem, compareItem,
        deviceItem, unmuteItem
    };
}

DeskView::DeskView (DeskSession& s, juce::AudioProcessor& processor, Commands c)
    : session (s), commands (std::move (c))
{
    addAndMakeVisible (menuBar);

    // The view owns the editor. It can be null for a processor without one, so later uses check
    // for that.
    editor.reset (processor.createEditorIfNeeded());
    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        listenToPanelKeys (*editor);
    }

    addAndMakeVisible (stripComponent);
    stripComponent.onOpen = [this] { if (commands.open) commands.open(); };
    stripComponent.onExport = [this] { if (commands.exportMaster) commands.exportMaster(); };

    session.onChange = [this]
    {
        stripComponent.refresh();
        menuItemsChanged();
    };

    setWantsKeyboardFocus (true);
    // Comes last, since setting the size runs resized(), which places the children added above.
    const auto size = sizeForWidth (layout::defaultWidth);
    setSize (size.x, size.y);
}

DeskView::~DeskView()
{
    // The callback captures this view, so it must be gone before the strip and menu bar it calls
    // are destroyed.
    session.onChange = nullptr;
    menuBar.setModel (nullptr);

    editor.reset();   // the panel goes before the processor that made it
}

juce::Point<int> DeskView::sizeForWidth (int width)
{
    const auto w = juce::jlimit (layout::minWidth, layout::maxWidth, width);
    return { w, layout::windowHeight (w) };
}

// Covers the components that exist at the time of the call; a child the panel adds later has no
// listener until this is run on it.
void DeskView::listenToPanelKeys (juce::Component& component)
{
    // The panel's controls keep Space while they show the focus ring (the
    // panel's own keyboard use); after a mouse click it plays or pauses.
    component.addKeyListener (this);
    for (auto* child : component.getChildren())
        listenToPanelKeys (*child);
}

void DeskView::resized()
{
    // Setting the panel's bounds calls childBoundsChanged() at once; the guard stops that from
    // being taken for a drag of the grip.
    const juce::ScopedValueSetter<bool> guard (layingOut, true);
    const int w = getWidth();
    menuBar.setBounds (0, 0, w, layout::menuBarHeight (w));

    if (editor != nullptr)
        editor->setBounds (0, menuBar.getBottom(), w, layout::panelHeight (w));

    // Uses the computed panel height rather than the editor's bottom edge, so the strip sits in
    // the same place when there is no editor.
    stripComponent.setBounds (0, menuBar.getBottom() + layout::panelHeight (w), w, layout::stripHeight (w));
}

void DeskView::childBoundsChanged (juce::Component* child)
{
    // The panel's own corner grip resizes the panel: the window follows.
    if (layingOut || child != editor.get() || editor->getWidth() == getWidth())
        return;

    // The new width is clamped and the height derived from it. The window is resized rather than
    // this view, so that frame and content stay in step; a view without a window resizes itself.
    const auto size = sizeForWidth (editor->getWidth());
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        window->setContentComponentSize (size.x, size.y);
    else
        setSize (size.x, size.y);
}

void DeskView::paint (juce::Graphics& g)
{
    g.fillAll (colours::strip);
}

bool DeskView::keyPressed (const juce::KeyPress& key)
{
    return handleDeskKey (key);
}

// JUCE asks a component's key listeners before the component itself, so returning true here takes
// Space away from a panel control. Other keys return false: the panel sees them first, and those
// it leaves unused climb to the view's own keyPressed. `origin` is the component being asked,
// which changes as the key climbs.
bool DeskView::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (key != juce::KeyPress (juce::KeyPress::spaceKey))
        return false;

    if (auto* control = dynamic_cast<velvet::PanelControl*> (origin); control != nullptr && control->isFocusRingShown())
        return false;

    return handleDeskKey (key);
}

// Returns true only if something was done, so an unused key travels on: M while the input is not
// muted, or Ctrl+E without a track. Letters are compared in lower case so Caps Lock doesn't
// matter, while Shift counts as a modifier and rules them out.
bool DeskView::handleDeskKey (const juce::KeyPress& key)
{
    const auto plain = key.getModifiers().isAnyModifierKeyDown() == false;
    const auto command = key.getModifiers().isCommandDown();
    const auto character = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());

    if (plain && key.getKeyCode() == juce::KeyPress::spaceKey)
        session.togglePlay();
    else if (plain && character == 'c')
        session.setComparing (! session.player.isComparing());
    else if (plain && character == 'l')
        session.setLooping (! session.player.isLooping());
    else if (plain && character == 'm' && session.isInputMuted())
        session.unmuteInput();
    else if (command && key.getKeyCode() == 'O' && commands.open)
        commands.open();
    else if (command && key.getKeyCode() == 'E' && commands.exportMaster && session.player.track() != nullptr)
        commands.exportMaster();
    else
        return false;

    return true;
}

// Only the count is checked here; whether the file can be opened is settled by session.open().
bool DeskView::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1;
}

void DeskView::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.size() == 1)
        session.open (juce::File (files[0]));
}

juce::StringArray DeskView::getMenuBarNames()
{
    return { "File", "Play", "Audio" };
}

// The indices follow the order of getMenuBarNames(). Ticks and enabled states are read from the
// session each time a menu is built.
juce::PopupMenu DeskView::getMenuForIndex (int index, const juce::String&)
{
    juce::PopupMenu menu;
    const bool hasTrack = session.player.track() != nullptr;

    if (index == 0)
    {
        menu.addItem (openItem, "Open...\tCtrl+O");
        menu.addItem (exportItem, "Export master...\tCtrl+E", hasTrack);
        menu.addSeparator();
        menu.addItem (quitItem, "Quit");
    }
    else if (index == 1)
    {
        menu.addItem (playItem, juce::String (session.player.isPlaying() ? "Pause" : "Play") + "\tSpace", hasTrack);
        menu.addItem (loopItem, "Loop\tL", true, session.player.isLooping());
        menu.addItem (compareItem, "Compare with the original\tC", true, session.player.isComparing());
    }
    else
    {
        menu.addItem (deviceItem, "Device settings...");
        menu.addItem (unmuteItem, "Unmute input\tM", session.isInputMuted());
    }

    return menu;
}

// Export doesn't check for a track as the key handler does, because its menu item is disabled
// without one.
void DeskView::menuItemSelected (int itemId, int)
{
    switch (itemId)
    {
        case openItem:    if (commands.open) commands.open(); break;
        case exportItem:  if (commands.exportMaster) commands.exportMaster(); break;
        case quitItem:    if (commands.quit) commands.quit(); break;
        case playItem:    session.togglePlay(); break;
        case loopItem:    session.setLooping (! session.player.isLooping()); break;
        case compareItem: session.setComparing (! session.player.isComparing()); break;
        case deviceItem:  if (commands.deviceSettings) commands.deviceSettings(); break;
        case unmuteItem:  session.unmuteInput(); break;
        default: break;
    }
}
} // namespace velvet::desk
