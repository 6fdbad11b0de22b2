#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plexa::ui
{
/** The modifier masks that select fine adjustment and turn a click into a reset. */
struct HostModifiers
{
    int fine = juce::ModifierKeys::shiftModifier;
    int reset = juce::ModifierKeys::commandModifier;
};

/** Pro Tools claims Command-click for its own fine adjustment and Option-click for reset,
    so controls there follow its convention; every other host gets Shift and Command. */
HostModifiers hostModifiersFor (bool proTools) noexcept;

/** The modifiers of the host this process runs in, asked once and kept for the process's life. */
HostModifiers hostModifiers();

/** True when the press's modifiers, mouse buttons aside, are exactly the reset mask. */
bool isResetClick (const juce::ModifierKeys& mods, const HostModifiers& host) noexcept;
} // namespace plexa::ui
