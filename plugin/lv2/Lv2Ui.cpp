// The framework's Linux message loop needs its X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/lv2/Lv2Ui.h"
#include "plugin/lv2/Lv2Instance.h"

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#include <lv2/core/lv2_util.h>
#include <lv2/instance-access/instance-access.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace velvet::lv2
{
namespace
{
/** How long the editor keeps a port to itself after it last moved its
    parameter: long enough for any host to pass the written value on to run(). */
constexpr juce::uint32 editorHoldMs = 300;

/** The editor in the host's window. Ports and editor stay in step this way:
    a host's change of a port reaches the parameter at the start of the next
    run() and the editor follows the parameter as it always does; a change the
    editor makes (or a restored state) is written to the port through the
    host's write function on the next idle call, so the host shows it,
    automates it and stores it. */
class Lv2Ui final : private juce::Component,
                    private juce::ComponentListener,
                    private juce::AudioProcessorListener
{
public:
    Lv2Ui (Lv2Instance& pluginIn, LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn,
           LV2UI_Widget parent, const LV2UI_Resize* hostResizeIn, const LV2UI_Touch* touchIn, LV2UI_Widget* widget)
        : plugin (pluginIn), writeFunction (writeIn), controller (controllerIn),
          hostResize (hostResizeIn), touch (touchIn),
          editor (plugin.getProcessor().createEditorIfNeeded())
    {
        lastWritten.fill (std::numeric_limits<float>::quiet_NaN());
        hostValue.fill (std::numeric_limits<float>::quiet_NaN());
        holdUntil.fill (0);

        if (editor == nullptr)
            return;

        setSize (editor->getWidth(), editor->getHeight());
        addAndMakeVisible (*editor);
        setOpaque (true);
        setVisible (false);
        addToDesktop (0, parent);
        editor->addComponentListener (this);
        *widget = getWindowHandle();
        setVisible (true);
        requestResize();

        plugin.getProcessor().addListener (this);
    }

    ~Lv2Ui() override
    {
        plugin.getProcessor().removeListener (this);
        for (auto& held : plugin.editorLink().heldByEditor)
            held.store (false, std::memory_order_release);

        if (editor != nullptr)
        {
            editor->removeComponentListener (this);
            plugin.getProcessor().editorBeingDeleted (editor.get());
        }
    }

    bool hasEditor() const noexcept { return editor != nullptr; }

    /** The host's idle call: the editor's events, then its changes to the ports. */
    void idle()
    {
        eventLoop->processPendingEvents();

        const auto now = juce::Time::getMillisecondCounter();
        for (int i = 0; i < numParameters; ++i)
            syncPort (i, now);
    }

    /** The host's current port value, as hosts send it when the UI opens and
        after changes. Parameters follow ports through run(), not through here:
        a port event can be an echo of an older write while the editor moves on. */
    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        if (format == 0 && size == sizeof (float) && port >= firstParameterPort && port < firstParameterPort + numParameters)
            hostValue[port - firstParameterPort] = *static_cast<const float*> (buffer);
    }

    int resizeFromHost (int width, int height)
    {
        const juce::ScopedValueSetter<bool> scope (resizingForHost, true);
        setSize (width, height);
        return 0;
    }

private:
    void syncPort (int index, juce::uint32 now)
    {
        const auto i = (size_t) index;
        auto& link = plugin.editorLink();
        const float value = plugin.portValue (index);

        if (value == lastWritten[i])
        {
            if (link.heldByEditor[i].load (std::memory_order_relaxed) && now - holdUntil[i] < 0x80000000u)
                link.heldByEditor[i].store (false, std::memory_order_release);
            return;
        }

        // The host's own change, which run() took from its port, or (when the
        // UI opens) the value the host already holds: nothing to write.
        const bool fromHost = ! std::isnan (lastWritten[i]) && value == link.fromPort[i].load (std::memory_order_acquire);
        const bool hostHasIt = std::isnan (lastWritten[i]) && value == hostValue[i];
        lastWritten[i] = value;
        if (fromHost || hostHasIt)
            return;

        link.fromPort[i].store (std::numeric_limits<float>::quiet_NaN(), std::memory_order_release);
        link.heldByEditor[i].store (true, std::memory_order_release);
        holdUntil[i] = now + editorHoldMs;
        writeFunction (controller, firstParameterPort + (uint32_t) index, sizeof (float), 0, &value);
    }

    void sendTouch (int index, bool grabbed)
    {
        if (touch != nullptr && touch->touch != nullptr && juce::isPositiveAndBelow (index, numParameters))
            touch->touch (touch->handle, firstParameterPort + (uint32_t) index, grabbed);
    }

    // Gestures come from the editor, on this thread.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { sendTouch (index, true); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        // The gesture's last value reaches the host before the release.
        if (juce::isPositiveAndBelow (index, numParameters))
            syncPort (index, juce::Time::getMillisecondCounter());
        sendTouch (index, false);
    }
    // Called from any thread, the audio thread included: the idle call looks instead.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void resized() override
    {
        const juce::ScopedValueSetter<bool> scope (resizingForHost, true);
        if (editor != nullptr)
        {
            const auto area = editor->getLocalArea (this, getLocalBounds());
            editor->setBoundsConstrained ({ area.getWidth(), area.getHeight() });
        }
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized && ! resizingForHost)
            requestResize();
    }

    void requestResize()
    {
        const auto bounds = getLocalArea (editor.get(), editor->getLocalBounds());
        if (hostResize != nullptr && hostResize->ui_resize != nullptr)
            hostResize->ui_resize (hostResize->handle, bounds.getWidth(), bounds.getHeight());
        setSize (bounds.getWidth(), bounds.getHeight());
        repaint();
    }

    juce::SharedResourcePointer<juce::HostDrivenEventLoop> eventLoop;
    Lv2Instance& plugin;
    LV2UI_Write_Function writeFunction;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize;
    const LV2UI_Touch* touch;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingForHost = false;
    std::array<float, numParameters> lastWritten {}, hostValue {};
    std::array<juce::uint32, numParameters> holdUntil {};
};
} // namespace

const LV2UI_Descriptor& uiDescriptor()
{
    static const LV2UI_Descriptor descriptor {
        VELVET_LV2_URI ":UI",
        [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
            LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            juce::SharedResourcePointer<juce::HostDrivenEventLoop> eventLoop;
            auto* plugin = static_cast<Lv2Instance*> (lv2_features_data (features, LV2_INSTANCE_ACCESS_URI));
            auto* parent = static_cast<LV2UI_Widget> (lv2_features_data (features, LV2_UI__parent));
            if (plugin == nullptr || parent == nullptr || write == nullptr || widget == nullptr)
                return nullptr;

            auto ui = std::make_unique<Lv2Ui> (*plugin, write, controller, parent,
                                               static_cast<const LV2UI_Resize*> (lv2_features_data (features, LV2_UI__resize)),
                                               static_cast<const LV2UI_Touch*> (lv2_features_data (features, LV2_UI__touch)), widget);
            return ui->hasEditor() ? ui.release() : nullptr;
        },
        [] (LV2UI_Handle ui)
        {
            juce::SharedResourcePointer<juce::HostDrivenEventLoop> eventLoop;
            delete static_cast<Lv2Ui*> (ui);
        },
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            static_cast<Lv2Ui*> (ui)->portEvent (port, size, format, buffer);
        },
        [] (const char* uri) -> const void*
        {
            static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle ui)
            {
                static_cast<Lv2Ui*> (ui)->idle();
                return 0;
            } };
            static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle ui, int width, int height)
            {
                return static_cast<Lv2Ui*> (ui)->resizeFromHost (width, height);
            } };

            if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
                return &idle;
            if (std::strcmp (uri, LV2_UI__resize) == 0)
                return &resize;
            return nullptr;
        }
    };
    return descriptor;
}
} // namespace velvet::lv2
