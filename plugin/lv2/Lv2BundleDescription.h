// The bundle's description, written by the library itself after the build.
#pragma once

#include <lv2/core/lv2.h>

namespace velvet::lv2
{
/** The extension a build step asks the built library for (see
    DescribeBundle.cpp); not declared to hosts. */
inline constexpr const char* describeBundleUri = VELVET_LV2_URI ":describe-bundle";

struct BundleDescriber
{
    /** Writes manifest.ttl, dsp.ttl, ui.ttl and presets.ttl beside the
        library at `libraryPath`. Returns 0 on success, else prints why. */
    int (*write) (const char* libraryPath);
};

const BundleDescriber& bundleDescriber();
}
