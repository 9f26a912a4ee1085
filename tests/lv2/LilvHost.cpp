#include "LilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/state/state.h>

#include <cmath>
#include <cstring>

namespace velvet::lv2test
{
UridMap::UridMap()
{
    mapData.handle = this;
    mapData.map = [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); };
    unmapData.handle = this;
    unmapData.unmap = [] (LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<UridMap*> (h)->unmap (u); };
}

LV2_URID UridMap::map (const char* uri)
{
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return (LV2_URID) (i + 1);

    uris.emplace_back (uri);
    return (LV2_URID) uris.size();
}

const char* UridMap::unmap (LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

World::World() : world (lilv_world_new())
{
    lilv_world_load_all (world);
}

World::~World()
{
    for (auto& node : nodes)
        lilv_node_free (node.second);
    lilv_world_free (world);
}

const LilvPlugin* World::plugin (const std::string& pluginUri) const
{
    auto* node = lilv_new_uri (world, pluginUri.c_str());
    const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    if (found != nullptr)
        lilv_world_load_resource (world, node); // its presets too, for questions asked of the world
    lilv_node_free (node);
    return found;
}

const LilvNode* World::uri (const std::string& text)
{
    auto& node = nodes[text];
    if (node == nullptr)
        node = lilv_new_uri (world, text.c_str());
    return node;
}

namespace
{
    uint32_t portIndex (LilvWorld* world, const LilvPlugin* plugin, const std::string& symbol)
    {
        auto* node = lilv_new_string (world, symbol.c_str());
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
        lilv_node_free (node);
        return port != nullptr ? lilv_port_get_index (plugin, port) : UINT32_MAX;
    }

    constexpr const char* audioSymbols[2][2] { { "audio_in_1", "audio_in_2" }, { "audio_out_1", "audio_out_2" } };
}

Instance::Instance (World& w, const std::string& uri, double sampleRate, int maxBlockSize)
    : pluginUri (uri), world (w.get()), maxBlock (maxBlockSize), maxBlockOption (maxBlockSize)
{
    plugin = w.plugin (uri);
    if (plugin == nullptr)
        return;

    const auto intType = urid.map (LV2_ATOM__Int);
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urid.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlockOption },
        { LV2_OPTIONS_INSTANCE, 0, urid.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlockOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    mapFeature = { LV2_URID__map, urid.mapFeature() };
    unmapFeature = { LV2_URID__unmap, urid.unmapFeature() };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
    if (instance == nullptr)
        return;

    // Every control port at its declared default, as hosts start them.
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    controls.assign (numPorts, 0.0f);
    std::vector<float> defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    for (uint32_t i = 0; i < numPorts; ++i)
        if (lilv_port_is_a (plugin, lilv_plugin_get_port_by_index (plugin, i), controlClass))
        {
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
    lilv_node_free (controlClass);

    for (int direction = 0; direction < 2; ++direction)
        for (int ch = 0; ch < 2; ++ch)
            audioPorts[direction][ch] = portIndex (world, plugin, audioSymbols[direction][ch]);

    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

LV2_Handle Instance::handle() const
{
    return instance != nullptr ? lilv_instance_get_handle (instance) : nullptr;
}

void Instance::set (const std::string& symbol, float value)
{
    const auto index = portIndex (world, plugin, symbol);
    jassert (index < controls.size());
    if (index < controls.size())
        controls[index] = value;
}

float Instance::get (const std::string& symbol) const
{
    const auto index = portIndex (world, plugin, symbol);
    return index < controls.size() ? controls[index] : NAN;
}

void Instance::run (const float* const* in, float* const* out, int frames)
{
    jassert (frames <= maxBlock);

    for (int ch = 0; ch < 2; ++ch)
    {
        lilv_instance_connect_port (instance, audioPorts[0][ch], const_cast<float*> (in[ch]));
        lilv_instance_connect_port (instance, audioPorts[1][ch], out[ch]);
    }

    lilv_instance_run (instance, (uint32_t) frames);
}

namespace
{
    struct StoredState
    {
        UridMap* urid;
        LV2_URID key;
        juce::MemoryBlock blob;
        std::string text;
        bool found = false;
    };
}

juce::MemoryBlock Instance::saveState()
{
    const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (iface == nullptr)
        return {};

    StoredState stored { &urid, urid.map (stateKey().c_str()), {}, {} };
    const auto store = [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) -> LV2_State_Status
    {
        auto& s = *static_cast<StoredState*> (h);
        if (key == s.key && type == s.urid->map (LV2_ATOM__String))
        {
            // A string property: the size counts the terminating zero.
            s.blob.fromBase64Encoding (juce::String::fromUTF8 (static_cast<const char*> (value), (int) size - 1));
            s.found = true;
        }
        return LV2_STATE_SUCCESS;
    };

    const LV2_Feature* none[] { nullptr };
    if (iface->save (handle(), store, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, none) != LV2_STATE_SUCCESS || ! stored.found)
        return {};
    return stored.blob;
}

bool Instance::restoreState (const juce::MemoryBlock& blob)
{
    const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (iface == nullptr)
        return false;

    StoredState stored { &urid, urid.map (stateKey().c_str()), {}, blob.toBase64Encoding().toStdString() };
    const auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
    {
        auto& s = *static_cast<StoredState*> (h);
        if (key != s.key)
            return nullptr;
        *size = s.text.size() + 1;
        *type = s.urid->map (LV2_ATOM__String);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return s.text.c_str();
    };

    const LV2_Feature* none[] { nullptr };
    return iface->restore (handle(), retrieve, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, none) == LV2_STATE_SUCCESS;
}

LilvState* Instance::saveLilvState()
{
    const auto portValue = [] (const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void*
    {
        auto& host = *static_cast<Instance*> (self);
        const auto index = portIndex (host.world, host.plugin, symbol);
        if (index >= host.controls.size())
            return nullptr;
        *size = sizeof (float);
        *type = host.urid.map (LV2_ATOM__Float);
        return &host.controls[index];
    };
    return lilv_state_new_from_instance (plugin, instance, urid.mapFeature(), nullptr, nullptr, nullptr, nullptr,
                                         portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
}

void Instance::restoreLilvState (const LilvState* state)
{
    const auto setPort = [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& host = *static_cast<Instance*> (self);
        const auto index = portIndex (host.world, host.plugin, symbol);
        if (index < host.controls.size() && size == sizeof (float) && type == host.urid.map (LV2_ATOM__Float))
            host.controls[index] = *static_cast<const float*> (value);
    };
    lilv_state_restore (state, instance, setPort, this, 0, features.data());
}
} // namespace velvet::lv2test
