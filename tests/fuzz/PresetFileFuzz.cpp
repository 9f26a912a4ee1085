// Arbitrary bytes as a .vstpreset file given to the renderer: its checks
// either refuse the file with a RenderError or accept a preset whose state
// blob the renderer can read values from; never a crash or an out-of-bounds
// read.
#include "common/RenderError.h"
#include "hosting/PluginState.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock preset (data, size);

    try
    {
        velvet::render::validatePresetFile (preset, "fuzzed.vstpreset");
    }
    catch (const velvet::render::RenderError&)
    {
    }

    // The same bytes as a --state file.
    try
    {
        const auto blob = velvet::render::validatedStateBlob (preset, "fuzzed.state");
        (void) velvet::render::storedValue (blob, "weight", 0.0);
    }
    catch (const velvet::render::RenderError&)
    {
    }

    return 0;
}
