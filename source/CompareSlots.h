#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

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
class CompareSlots
{
public:
    // Both slots start as the tree's current state.
    explicit CompareSlots (juce::AudioProcessorValueTreeState& tree);

    // Makes B (true) or A (false) the live slot. Returns whether it switched;
    // a switch replaces every parameter, except MIX while the MIX lock is on.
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
    // must hold every known parameter with a usable value.
    void restore (const Contents& contents);

    // One parameter set for both slots, A active; the MIX lock stays as it is.
    void restoreSingle (const juce::ValueTree& parameterSet);

    // The lock every operation above holds. It is recursive: hold it to save or
    // restore other state in the same step as the slots.
    const juce::CriticalSection& getLock() const noexcept { return slotLock; }

private:
    juce::ValueTree& storedSlot (bool b) noexcept { return b ? slotB : slotA; }
    void makeLive (const juce::ValueTree& slot);

    juce::AudioProcessorValueTreeState& tree;

    juce::CriticalSection slotLock;
    juce::ValueTree slotA, slotB;
    std::atomic<bool> usingB { false };
    std::atomic<bool> mixLock { false };
};

} // namespace nimb
