// The LV2 editor as an X11 host embeds it: the UI the bundle names, opened
// in a window of ours with instance access, sized by the plug-in and by the host.
#include "LilvHost.h"
#include "../editor/XTestPointer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <cstdlib>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

using namespace velvet::lv2test;

namespace
{
const std::string pluginUri = VELVET_LV2_URI;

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
} // namespace

TEST (Lv2Ui, OpensInTheHostsWindowAtTheEditorsSizeAndFollowsAHostResize)
{
    setenv ("LV2_PATH", VELVET_LV2_BUNDLE_PARENT, 1);
    velvet::testing::prepareBareXServer();
    HostWindow host;
    ASSERT_NE (host.display, nullptr) << "no X display";

    World world;
    const auto* plugin = world.plugin (pluginUri);
    ASSERT_NE (plugin, nullptr);
    Instance instance (world, pluginUri, 48000.0, 512);
    ASSERT_TRUE (instance.isValid());

    // The UI the bundle declares: an X11 UI in the plug-in's own library.
    auto* uis = lilv_plugin_get_uis (plugin);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    EXPECT_EQ (std::string (lilv_node_as_uri (lilv_ui_get_uri (ui))), pluginUri + ":UI");
    EXPECT_TRUE (lilv_ui_is_a (ui, world.uri (LV2_UI__X11UI)));
    auto* binaryPath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    auto* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);

    auto* library = dlopen (binaryPath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto getDescriptor = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    ASSERT_NE (getDescriptor, nullptr);
    const auto* descriptor = getDescriptor (0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_EQ (std::string (descriptor->URI), pluginUri + ":UI");

    ResizeRequests requests;
    LV2UI_Resize hostResize { &requests, &ResizeRequests::record };
    const LV2_Feature mapFeature { LV2_URID__map, instance.urids().mapFeature() };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (host.window) };
    const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, instance.handle() };
    const LV2_Feature resizeFeature { LV2_UI__resize, &hostResize };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* features[] { &mapFeature, &parentFeature, &instanceFeature, &resizeFeature, &idleFeature, nullptr };

    LV2UI_Widget widget = nullptr;
    auto* handle = descriptor->instantiate (descriptor, pluginUri.c_str(), bundlePath,
                                            [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                                            nullptr, &widget, features);
    ASSERT_NE (handle, nullptr);
    ASSERT_NE (widget, nullptr);
    const auto* idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    const auto* uiResize = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
    ASSERT_NE (idleInterface, nullptr);
    ASSERT_NE (uiResize, nullptr);

    // The editor asks the host for its own size and its window has it.
    const auto editorWindow = (Window) reinterpret_cast<uintptr_t> (widget);
    const auto panelSize = std::make_pair (1200, 400);
    idleUntil (idleInterface, handle, [&] { return host.sizeOf (editorWindow) == panelSize; });
    ASSERT_FALSE (requests.sizes.empty());
    EXPECT_EQ (requests.sizes.back(), panelSize);
    EXPECT_EQ (host.sizeOf (editorWindow), panelSize);

    // A host that resizes its window passes the size on; the editor follows.
    const auto largerSize = std::make_pair (1500, 500);
    uiResize->ui_resize (handle, largerSize.first, largerSize.second);
    idleUntil (idleInterface, handle, [&] { return host.sizeOf (editorWindow) == largerSize; });
    EXPECT_EQ (host.sizeOf (editorWindow), largerSize);

    descriptor->cleanup (handle);
    lilv_free (binaryPath);
    lilv_free (bundlePath);
    lilv_uis_free (uis);
    // The library stays loaded: the plug-in instance still runs from it.
}
