// One LV2 instance of the processor: the host's ports read into the
// parameters at the start of each run, the audio processed in place of the
// host's buffers, the state blob kept under the same property as ever.
#pragma once

#include "plugin/lv2/HostTransport.h"
#include "plugin/lv2/Lv2PortTable.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>

namespace velvet::lv2
{
/** What run() and the UI share about each parameter port, lock-free. The
    editor sets parameters directly; the UI then writes the port so that the
    host sees the value. While the host has not caught up, the port still
    holds an older value, which run() must not take back into the parameter. */
struct EditorPortLink
{
    EditorPortLink();

    /** The plain value run() last gave a parameter from its port; NaN once
        the UI has written that port since. The UI tells a host's change from
        the editor's own by it. */
    std::array<std::atomic<float>, numParameters> fromPort;
    /** Set by the UI while the editor moves a parameter and shortly after:
        run() then leaves that parameter alone whatever its port holds. */
    std::array<std::atomic<bool>, numParameters> heldByEditor;
};

class Lv2Instance
{
public:
    /** Instantiation thread. Every feature is optional: without urid:map
        there is no state and no transport, without a block-length option
        the audio is processed in pieces of a default size. Throws nothing
        but allocation failures. */
    Lv2Instance (double sampleRate, const LV2_Feature* const* features);
    ~Lv2Instance();
    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    /** Any port may stay unconnected (null): it is then neither read nor written. */
    void connect (uint32_t port, void* data) noexcept;
    /** Instantiation thread: a second activation starts a fresh stream. */
    void activate();
    void deactivate() noexcept;
    /** Audio thread, any number of frames (0 included). No allocation; a
        parameter whose port changed is set as the framework's wrappers set
        automated parameters. */
    void run (uint32_t frames) noexcept;

    /** The state blob, base64 in an atom:String under <URI:StateString>. */
    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    /** Restores that blob; a state without it (port values alone) changes
        nothing here, the host sets the ports. */
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }
    /** A parameter's value as its port shows it (on the parameter's step
        grid). Any thread; no allocation. */
    float portValue (int index) const noexcept;
    EditorPortLink& editorLink() noexcept { return link; }

private:
    struct MessageLoop;
    void prepare();
    void applyPortChanges() noexcept;
    void readTransport() noexcept;
    void takePortValuesAsSeen() noexcept;
    LV2_URID map (const char* uri) const;

    std::unique_ptr<MessageLoop> messageLoop; // first in, last out: the framework runs on it
    std::unique_ptr<juce::AudioProcessor> processor;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};
    std::array<float, numParameters> portMinimum {}, portMaximum {}, portStep {};

    const LV2_URID_Map* urids = nullptr;
    LV2_URID stateKey = 0, programKey = 0, atomString = 0, atomInt = 0, atomSequence = 0;
    HostTransport transport;

    double sampleRate;
    int maxBlock = 4096;
    bool needsFreshStart = false;

    const float* audioIn[2] {};
    float* audioOut[2] {};
    std::array<const float*, numParameters> controlPorts {};
    std::array<float, numParameters> lastPortValue {};
    float* latency = nullptr;
    const float* enabled = nullptr;
    const LV2_Atom_Sequence* transportIn = nullptr;

    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer noMidi;
    EditorPortLink link;
};
} // namespace velvet::lv2
