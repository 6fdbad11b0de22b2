#pragma once

#include "PinnedValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace nimb
{

// The A and B compare slots over one parameter tree. The live parameters
// always are the active slot; the inactive one lives as a stored copy of the
// tree, so only the inactive slot's stored copy is current. The MIX lock
// belongs here because it decides what a slot switch does to MIX.
//
// `slotLock` serialises every switch, copy, save and restore, whichever
// thread calls them. The flags are atomic because the editor reads them on
// its tick without the lock.
//
// Nothing here calls out of the processor while the lock is held: a switch or
// a restore sets the parameters' values silently under the lock, and the
// caller tells everyone who listens (the parameter tree's atomics, attachments,
// the host) with announce() once every lock is released. A host that answers
// a notification by asking for the state on another thread therefore never
// waits for a lock the notifying thread holds. Until then capture() already
// sees the new values, because it reads the parameters' own values.
class CompareSlots
{
public:
    // Both slots start as the tree's current state.
    explicit CompareSlots (juce::AudioProcessorValueTreeState& tree);

    // Makes B (true) or A (false) the live slot. Returns whether it switched;
    // a switch replaces every parameter, except MIX while the MIX lock is on.
    // Call announce() afterwards.
    bool setActive (bool useB);

    // COPY: the inactive slot becomes the live parameters.
    void copyToOther();

    bool isUsingB() const noexcept { return usingB.load (std::memory_order_acquire); }

    void setMixLock (bool locked) noexcept { mixLock.store (locked, std::memory_order_release); }
    bool isMixLocked() const noexcept { return mixLock.load (std::memory_order_acquire); }

    struct Contents
    {
        bool usingB = false;
        bool mixLock = false;
        juce::ValueTree slotA, slotB;
    };

    // Both slots as they are now, the active one taken from the live parameters,
    // all read under the lock so a concurrent switch cannot split them.
    Contents capture();

    // Takes both slots and the flags and makes the active slot live. The trees
    // must hold every known parameter with a usable value. Every parameter is
    // set to its stored value, so it reads back exactly what was saved even
    // where a host had left a switch between its steps. Call announce() afterwards.
    void restore (const Contents& contents);

    // One parameter set for both slots, A active; the MIX lock stays as it is.
    // Call announce() afterwards.
    void restoreSingle (const juce::ValueTree& parameterSet);

    // Sends every parameter's current value to its listeners and the host,
    // without changing any value. Never call it while holding the lock.
    void announce();

    // The lock every operation above holds. It is recursive: hold it to save or
    // restore other state in the same step as the slots.
    const juce::CriticalSection& getLock() const noexcept { return slotLock; }

private:
    struct Live
    {
        juce::String id;
        juce::RangedAudioParameter* parameter;
    };

    juce::ValueTree& storedSlot (bool b) noexcept { return b ? slotB : slotA; }

    // A live parameter's value: the value it was set to on purpose while it
    // still holds that (or what hosts sending it back made of it), else its own.
    float liveValue (std::size_t index) const;

    // The live parameters as a parameter set, each with its liveValue.
    juce::ValueTree liveState() const;

    // Sets every parameter to the slot's value (its default where the slot has
    // none) without notifying anyone, and pins it; a MIX value to hold
    // overrides the slot's.
    void setLive (const juce::ValueTree& slot, const float* heldMix = nullptr);

    juce::Identifier setType, childType;
    std::vector<Live> parameters; // in the parameter tree's own child order
    int mixIndex = -1;
    PinnedValues pins;            // by index into `parameters`, guarded by slotLock

    juce::CriticalSection slotLock;
    juce::ValueTree slotA, slotB;
    std::atomic<bool> usingB { false };
    std::atomic<bool> mixLock { false };
};

} // namespace nimb
