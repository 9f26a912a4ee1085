/*
 * Resolves the plug-in inside a VST3 bundle once, in the constructor, and keeps its description;
 * createInstance then builds a new instance from that description on each call, without another
 * scan.
 */
#include "hosting/PluginBundle.h"
#include "common/RenderError.h"

#include "host/BundleBinary.h"

namespace velvet::render
{
PluginBundle::PluginBundle (const juce::File& bundle)
    : bundleFile (bundle)
{
    const auto path = bundle.getFullPathName().toStdString();

    if (! bundle.exists())
        throw RenderError ("no plug-in bundle at " + path + " (install it or pass --plugin PATH)");

    // The format manager takes ownership of the format, which sits at index 0 as the first one
    // added.
    formats.addFormat (new juce::VST3PluginFormat());
    auto& vst3 = *formats.getFormat (0);

    juce::OwnedArray<juce::PluginDescription> found;
    vst3.findAllTypesForFile (found, velvet::host::hostablePluginPath (path));

    if (found.isEmpty())
        throw RenderError (path + " is not a loadable VST3 plug-in bundle");

    // Copied because found deletes its descriptions when the constructor returns; when a bundle
    // holds several types, the first is used.
    description = *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> PluginBundle::createInstance (double sampleRate, int blockSize) const
{
    juce::String error;
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        throw RenderError ("cannot create the plug-in from " + bundleFile.getFullPathName().toStdString()
                           + (error.isEmpty() ? std::string() : ": " + error.toStdString()));

    return instance;
}
} // namespace velvet::render
