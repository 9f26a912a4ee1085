// The library's two LV2 entry points. Nothing thrown reaches the host: an
// instance that cannot be made is refused.
#include "plugin/lv2/Lv2BundleDescription.h"
#include "plugin/lv2/Lv2Instance.h"
#include "plugin/lv2/Lv2Ui.h"

#include <cstring>

namespace
{
using velvet::lv2::Lv2Instance;

// Only for handles that the instantiate callback below returned.
Lv2Instance& instance (LV2_Handle handle) { return *static_cast<Lv2Instance*> (handle); }

// Filled by position: save, then restore. Exceptions become an error status because they must not
// pass through the host's C interface.
const LV2_State_Interface stateInterface {
    [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
    {
        try { return instance (h).save (store, state); }
        catch (...) { return LV2_STATE_ERR_UNKNOWN; }
    },
    [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
    {
        try { return instance (h).restore (retrieve, state); }
        catch (...) { return LV2_STATE_ERR_UNKNOWN; }
    }
};

// The callbacks follow the member order of LV2_Descriptor: instantiate, connect_port, activate,
// run, deactivate, cleanup and extension_data.
const LV2_Descriptor descriptor {
    VELVET_LV2_URI,
    [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle
    {
        // Null tells the host that no instance was made.
        try { return new Lv2Instance (sampleRate, features); }
        catch (...) { return nullptr; }
    },
    [] (LV2_Handle h, uint32_t port, void* data) { instance (h).connect (port, data); },
    [] (LV2_Handle h)
    {
        try { instance (h).activate(); }
        catch (...) {} // the processor stays as it was prepared
    },
    [] (LV2_Handle h, uint32_t frames) { instance (h).run (frames); },
    [] (LV2_Handle h) { instance (h).deactivate(); },
    [] (LV2_Handle h) { delete static_cast<Lv2Instance*> (h); },
    [] (const char* uri) -> const void*
    {
        // Compares the text, since the host's string has its own address. Null for other URIs
        // means the extension is not supported.
        if (std::strcmp (uri, LV2_STATE__interface) == 0)
            return &stateInterface;
        if (std::strcmp (uri, velvet::lv2::describeBundleUri) == 0)
            return &velvet::lv2::bundleDescriber();
        return nullptr;
    }
};
} // namespace

extern "C"
{
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // Hosts count up from 0 until they get null, so this announces a single plug-in.
    return index == 0 ? &descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // The same scheme for the UI, which hosts look up through its own entry point.
    return index == 0 ? &velvet::lv2::uiDescriptor() : nullptr;
}
}
