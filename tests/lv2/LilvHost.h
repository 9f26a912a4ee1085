// A small LV2 host over lilv, the library most Linux LV2 hosts and tools are
// built on. It finds the bundle on LV2_PATH, gives the plug-in the features a
// host gives (URID map, options with the block bound, bounded block length),
// sets parameters the way every LV2 host does (values on the control ports),
// runs audio, and saves and restores state through the state interface, as
// a blob or as a whole lilv state (port values and properties, what a host
// stores in a session or a preset).
#pragma once

#include <juce_core/juce_core.h>
#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velvet::lv2test
{
/** URIs to numbers and back, as a host's URID feature does. */
class UridMap
{
public:
    UridMap();
    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;
    LV2_URID_Map* mapFeature() { return &mapData; }
    LV2_URID_Unmap* unmapFeature() { return &unmapData; }

private:
    std::deque<std::string> uris; // a deque keeps unmapped strings where they are
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};

/** One lilv world with everything on LV2_PATH loaded. */
class World
{
public:
    World();
    ~World();
    World (const World&) = delete;
    World& operator= (const World&) = delete;

    LilvWorld* get() const { return world; }
    /** The plug-in with this URI, or nullptr. */
    const LilvPlugin* plugin (const std::string& uri) const;
    /** A node this world frees when it goes. */
    const LilvNode* uri (const std::string& text);

private:
    LilvWorld* world = nullptr;
    std::map<std::string, LilvNode*> nodes;
};

/** One instance of the plug-in, stereo, with its audio and control ports
    connected (control ports at their declared defaults) and activated. */
class Instance
{
public:
    Instance (World&, const std::string& pluginUri, double sampleRate, int maxBlockSize);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool isValid() const { return instance != nullptr; }

    /** Sets the control port with this symbol (a parameter id, or "enabled"). */
    void set (const std::string& symbol, float value);
    /** The value on the control port with this symbol. */
    float get (const std::string& symbol) const;

    /** Runs one block of at most maxBlockSize frames; in and out hold two channels each. */
    void run (const float* const* in, float* const* out, int frames);

    /** The host's bypass: the value on the `enabled` port (true: processing). */
    void setEnabled (bool on) { set ("enabled", on ? 1.0f : 0.0f); }

    /** The value on the latency port after the last run (frames). */
    float reportedLatency() const { return get ("latency"); }

    /** The plug-in's state blob as its state interface stores it (the property
        that holds it is decoded from base64). Empty if nothing was stored. */
    juce::MemoryBlock saveState();

    /** Hands a state blob to the state interface as a host restoring a session does. */
    bool restoreState (const juce::MemoryBlock& blob);

    /** A whole state as a host stores it: input port values and properties. */
    LilvState* saveLilvState();
    /** Restores one (a preset, a session) as hosts do: the properties through
        the state interface, then the port values onto the ports. */
    void restoreLilvState (const LilvState* state);

    /** The property URI under which the plug-in keeps its state. */
    std::string stateKey() const { return pluginUri + ":StateString"; }

    LV2_Handle handle() const;
    UridMap& urids() { return urid; }
    const LilvPlugin* lilvPlugin() const { return plugin; }

private:
    std::string pluginUri;
    UridMap urid;
    const LilvPlugin* plugin = nullptr;
    LilvWorld* world = nullptr;
    int maxBlock;
    int32_t maxBlockOption, minBlockOption = 1;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature, unmapFeature, optionsFeature, boundedFeature;
    std::vector<const LV2_Feature*> features;
    LilvInstance* instance = nullptr;
    uint32_t audioPorts[2][2] {}; // [input, output][channel]
    std::vector<float> controls;  // every control port's value, by index
};
} // namespace velvet::lv2test
