// The LV2 editor as an X11 host embeds it: the UI the bundle names, opened
// in a window of ours with instance access, sized by the plug-in and by the host.
#include "LilvHost.h"
#include "Lv2TestSupport.h"
#include "../editor/XTestPointer.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <cstdlib>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

using namespace velvet::lv2test;

namespace
{
struct HostWindow
{
    HostWindow()
    {
        display = XOpenDisplay (nullptr);
        if (display != nullptr)
        {
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1600, 900, 0, 0, 0);
            XMapWindow (display, window);
            XSync (display, False);
        }
    }
    ~HostWindow()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    /** The size of an X window, or 0 x 0. */
    std::pair<int, int> sizeOf (Window w) const
    {
        XWindowAttributes attributes {};
        XSync (display, False);
        if (XGetWindowAttributes (display, w, &attributes) == 0)
            return { 0, 0 };
        return { attributes.width, attributes.height };
    }

    Display* display = nullptr;
    Window window = 0;
};

struct ResizeRequests
{
    std::vector<std::pair<int, int>> sizes;
    static int record (LV2UI_Feature_Handle h, int width, int height)
    {
        static_cast<ResizeRequests*> (h)->sizes.emplace_back (width, height);
        return 0;
    }
};

/** Lets the UI work its events, as a host's idle timer does, until `done`
    holds or two seconds have passed (a loaded machine may be slow to map). */
template <typename Predicate>
void idleUntil (const LV2UI_Idle_Interface* idleInterface, LV2UI_Handle ui, Predicate done)
{
    for (int i = 0; i < 400 && ! done(); ++i)
    {
        idleInterface->idle (ui);
        usleep (5000);
    }
}

/** Everything the UI writes to the host's ports, in order. */
struct PortWrites
{
    std::vector<std::pair<uint32_t, float>> writes;
    static void record (LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        if (format == 0 && size == sizeof (float))
            static_cast<PortWrites*> (c)->writes.emplace_back (port, *static_cast<const float*> (buffer));
    }
};

/** The bundle's UI opened in a window of ours, as an X11 host embeds it. */
struct OpenUi
{
    OpenUi (HostWindow& host, World& world, Instance& instance, ResizeRequests& requests)
    {
        const auto* plugin = world.plugin (pluginUri);
        uis = lilv_plugin_get_uis (plugin);
        if (lilv_uis_size (uis) != 1)
            return;
        ui = lilv_uis_get (uis, lilv_uis_begin (uis));
        binaryPath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
        bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);

        library = dlopen (binaryPath, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto getDescriptor = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
        descriptor = getDescriptor != nullptr ? getDescriptor (0) : nullptr;
        if (descriptor == nullptr)
            return;

        hostResize = { &requests, &ResizeRequests::record };
        mapFeature = { LV2_URID__map, instance.urids().mapFeature() };
        parentFeature = { LV2_UI__parent, reinterpret_cast<void*> (host.window) };
        instanceFeature = { LV2_INSTANCE_ACCESS_URI, instance.handle() };
        resizeFeature = { LV2_UI__resize, &hostResize };
        idleFeature = { LV2_UI__idleInterface, nullptr };
        const LV2_Feature* features[] { &mapFeature, &parentFeature, &instanceFeature, &resizeFeature, &idleFeature, nullptr };

        handle = descriptor->instantiate (descriptor, pluginUri.c_str(), bundlePath, &PortWrites::record, &writes, &widget, features);
        if (handle != nullptr)
        {
            idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
            uiResize = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
        }
    }

    ~OpenUi()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
        lilv_free (binaryPath);
        lilv_free (bundlePath);
        lilv_uis_free (uis);
        // The library stays loaded: the plug-in instance still runs from it.
    }

    bool isOpen() const { return handle != nullptr && widget != nullptr && idleInterface != nullptr && uiResize != nullptr; }
    void idle (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            idleInterface->idle (handle);
    }

    LilvUIs* uis = nullptr;
    const LilvUI* ui = nullptr;
    char* binaryPath = nullptr;
    char* bundlePath = nullptr;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Resize hostResize {};
    LV2_Feature mapFeature {}, parentFeature {}, instanceFeature {}, resizeFeature {}, idleFeature {};
    PortWrites writes;
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    const LV2UI_Resize* uiResize = nullptr;
};
} // namespace

TEST (Lv2Ui, OpensInTheHostsWindowAtTheEditorsSizeAndFollowsAHostResize)
{
    velvet::testing::prepareBareXServer();
    HostWindow host;
    ASSERT_NE (host.display, nullptr) << "no X display";

    World world;
    const auto* plugin = world.plugin (pluginUri);
    ASSERT_NE (plugin, nullptr);
    Instance instance (world, pluginUri, 48000.0, 512);
    ASSERT_TRUE (instance.isValid());

    ResizeRequests requests;
    OpenUi ui (host, world, instance, requests);
    ASSERT_NE (ui.library, nullptr) << dlerror();
    // The UI the bundle declares: an X11 UI in the plug-in's own library.
    EXPECT_EQ (std::string (lilv_node_as_uri (lilv_ui_get_uri (ui.ui))), pluginUri + ":UI");
    EXPECT_TRUE (lilv_ui_is_a (ui.ui, world.uri (LV2_UI__X11UI)));
    ASSERT_NE (ui.descriptor, nullptr);
    EXPECT_EQ (std::string (ui.descriptor->URI), pluginUri + ":UI");
    ASSERT_TRUE (ui.isOpen());

    // The editor asks the host for its own size and its window has it.
    const auto editorWindow = (Window) reinterpret_cast<uintptr_t> (ui.widget);
    const auto panelSize = std::make_pair (1200, 400);
    idleUntil (ui.idleInterface, ui.handle, [&] { return host.sizeOf (editorWindow) == panelSize; });
    ASSERT_FALSE (requests.sizes.empty());
    EXPECT_EQ (requests.sizes.back(), panelSize);
    EXPECT_EQ (host.sizeOf (editorWindow), panelSize);

    // A host that resizes its window passes the size on; the editor follows.
    const auto largerSize = std::make_pair (1500, 500);
    ui.uiResize->ui_resize (ui.handle, largerSize.first, largerSize.second);
    idleUntil (ui.idleInterface, ui.handle, [&] { return host.sizeOf (editorWindow) == largerSize; });
    EXPECT_EQ (host.sizeOf (editorWindow), largerSize);
}

TEST (Lv2Ui, KeepsTheHostsPortsInStepWithTheEditor)
{
    velvet::testing::prepareBareXServer();
    HostWindow host;
    ASSERT_NE (host.display, nullptr) << "no X display";

    World world;
    Instance instance (world, pluginUri, 48000.0, 256);
    ASSERT_TRUE (instance.isValid());
    juce::AudioBuffer<float> audio (2, 256);
    const auto runBlock = [&]
    {
        audio.clear();
        instance.run (audio.getArrayOfReadPointers(), audio.getArrayOfWritePointers(), 256);
    };
    constexpr uint32_t weightPort = 5, thresholdPort = 17;

    // A session restored from its state alone (as a host restores one saved
    // by version 1.0): the parameters moved, the host's ports did not.
    {
        Instance donor (world, pluginUri, 48000.0, 256);
        donor.set ("weight", 0.42f);
        donor.set ("limiter_threshold", -6.5f);
        juce::AudioBuffer<float> silence (2, 256);
        silence.clear();
        donor.run (silence.getArrayOfReadPointers(), silence.getArrayOfWritePointers(), 256);
        ASSERT_TRUE (instance.restoreState (donor.saveState()));
    }
    runBlock();

    ResizeRequests requests;
    OpenUi ui (host, world, instance, requests);
    ASSERT_TRUE (ui.isOpen());
    // The host tells the UI its port values when it opens, as hosts do.
    const char* symbols[] { "in", "weight", "ignite", "heat", "air", "punch", "out", "body_enabled", "density_enabled",
                            "tape_enabled", "sheen_enabled", "attack_enabled", "limiter_enabled", "limiter_threshold", "limiter_release" };
    for (uint32_t i = 0; i < std::size (symbols); ++i)
    {
        const float value = instance.get (symbols[i]);
        ui.descriptor->port_event (ui.handle, 4 + i, sizeof (float), 0, &value);
    }
    ui.idle();

    // The UI writes what the host does not have yet, and only that.
    const std::vector<std::pair<uint32_t, float>> restored { { weightPort, 0.42f }, { thresholdPort, -6.5f } };
    ASSERT_EQ (ui.writes.writes.size(), restored.size());
    for (size_t i = 0; i < restored.size(); ++i)
    {
        EXPECT_EQ (ui.writes.writes[i].first, restored[i].first);
        EXPECT_FLOAT_EQ (ui.writes.writes[i].second, restored[i].second);
    }
    ui.writes.writes.clear();

    // Until the host passes the write on, the stale port value is no change.
    runBlock();
    ui.idle();
    EXPECT_TRUE (ui.writes.writes.empty());
    for (const auto& [port, value] : restored)
        instance.set (port == weightPort ? "weight" : "limiter_threshold", value);
    runBlock();

    // The host moves a port: run() gives the parameter the value; the UI does
    // not write it back.
    instance.set ("out", -3.0f);
    runBlock();
    ui.idle (3);
    EXPECT_TRUE (ui.writes.writes.empty()) << ui.writes.writes.size() << " writes, the first to port " << ui.writes.writes[0].first;

    auto values = instance.saveState();
    auto xml = juce::AudioProcessor::getXmlFromBinary (values.getData(), (int) values.getSize());
    ASSERT_NE (xml, nullptr);
    const auto valueOf = [&] (const char* id)
    {
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                return param->getDoubleAttribute ("value");
        return (double) NAN;
    };
    // (The gains sit on a 0.001 dB grid in float: -3 dB is stored as -2.999998.)
    EXPECT_NEAR (valueOf ("out"), -3.0, 1.0e-5);
    EXPECT_NEAR (valueOf ("weight"), 0.42, 1.0e-5);
    EXPECT_NEAR (valueOf ("limiter_threshold"), -6.5, 1.0e-5);
}
