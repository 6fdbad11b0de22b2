#pragma once

#include "PresetBaseline.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace nimb
{

// Which preset each compare slot shows in the editor's preset box: a host
// program (0 to 43) or the name of a user preset, and whether the settings
// have moved from what that preset left. This record is the one place that
// knows it; the preset box, the user preset menu and the saved session all
// read it from here.
//
// Hosts and the message thread both use it, so every read and write holds the
// spin lock; the critical sections copy an integer, a reference-counted
// string and a fixed-size array of values.
class RecordedPreset
{
public:
    struct Shown
    {
        int program = -1;          // -1: no program
        juce::String userPreset;   // empty: no user preset
        bool modified = false;     // the settings moved from what the preset left

        bool operator== (const Shown& other) const noexcept
        {
            return program == other.program && userPreset == other.userPreset && modified == other.modified;
        }
        bool operator!= (const Shown& other) const noexcept { return ! operator== (other); }
    };

    // `isMixLocked` tells whether MIX is held apart from presets and slots.
    RecordedPreset (juce::AudioProcessorValueTreeState& tree, std::function<bool()> isMixLocked);

    // What the active slot shows, marked modified once the live settings
    // moved from what its preset left.
    Shown get() const;
    // What the inactive slot shows, as it stood when it was left.
    Shown getInactive() const;

    // The active slot shows `shown` with the settings as they are now. A
    // `modified` one stays marked until the next preset is shown.
    void set (const Shown& shown);
    // A program chosen; it replaces any user preset shown.
    void showProgram (int program) { set ({ program, {} }); }
    // A user preset loaded or saved; the program stays recorded beside it.
    void showUserPreset (const juce::String& name);
    // Every slot showing the user preset `from` shows it as `to`. Returns
    // whether any did.
    bool renameUserPreset (const juce::String& from, const juce::String& to);
    // The user preset `name` is gone: every slot showing it keeps its program
    // and is marked modified, since its settings are no longer that preset.
    // Returns whether any slot showed it.
    bool forgetUserPreset (const juce::String& name);

    // The compare slots' operations, called under the slot lock in the same
    // step as the slots: after a switch (with whether the slot left behind had
    // moved from its preset, read before the switch), after COPY, and after a
    // restore made the active slot live.
    void slotsSwitched (bool leftSlotModified);
    void slotsCopied();
    void restore (const Shown& active, const Shown& inactive);

    // Counts accepted session restores, so a caller can tell that a block was
    // taken. Read without a lock.
    int getRestoreCount() const noexcept { return restoreCount.load (std::memory_order_acquire); }
    void noteRestore() noexcept { restoreCount.fetch_add (1, std::memory_order_acq_rel); }

private:
    struct Slot
    {
        // Its `modified` marks the slot whatever its values say.
        Shown shown;
        PresetBaseline::Values baseline {};
        // A restored inactive slot takes its values as its baseline when it
        // next goes live; they are not at hand before.
        bool baselineKnown = true;
        // Whether the inactive slot had moved from its preset when it was left.
        bool movedWhenLeft = false;
    };

    bool hasMoved (const Slot& slot, const PresetBaseline::Values& now) const;

    PresetBaseline reader;
    std::function<bool()> isMixLocked;

    mutable juce::SpinLock lock;
    Slot active, inactive;
    std::atomic<int> restoreCount { 0 };
};

} // namespace nimb
