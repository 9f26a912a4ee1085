// The editor as the bundle's X11 UI.
#pragma once

#include <lv2/ui/ui.h>

namespace velvet::lv2
{
/** The UI's descriptor: the editor in the host's window, with instance
    access to the running plug-in. */
const LV2UI_Descriptor& uiDescriptor();
}
