// Build step: loads the built LV2 library and has it write its bundle's
// description beside itself (see Lv2BundleDescription.h).
//   velvet_lv2_describe <library.so> <plug-in URI>
#include <lv2/core/lv2.h>

#include <dlfcn.h>
#include <cstdio>
#include <string>

namespace
{
struct BundleDescriber
{
    int (*write) (const char* libraryPath);
};
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: velvet_lv2_describe LIBRARY URI\n");
        return 2;
    }

    auto* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }

    const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
    const auto* descriptor = entry != nullptr ? entry (0) : nullptr;
    const auto uri = std::string (argv[2]) + ":describe-bundle";
    const auto* describer = descriptor != nullptr ? static_cast<const BundleDescriber*> (descriptor->extension_data (uri.c_str())) : nullptr;
    if (describer == nullptr)
    {
        std::fprintf (stderr, "%s does not describe itself\n", argv[1]);
        return 1;
    }

    // The library stays loaded until the process ends, as a host keeps it.
    return describer->write (argv[1]);
}
