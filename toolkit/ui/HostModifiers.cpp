/*
 * Chooses the fine and reset modifier masks by host type and tests a press against the reset mask.
 */
#include "HostModifiers.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace plexa::ui
{
HostModifiers hostModifiersFor (bool proTools) noexcept
{
    if (proTools)
        return { juce::ModifierKeys::commandModifier, juce::ModifierKeys::altModifier };

    return { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::commandModifier };
}

HostModifiers hostModifiers()
{
    static const bool proTools = juce::PluginHostType().isProTools();
    return hostModifiersFor (proTools);
}

bool isResetClick (const juce::ModifierKeys& mods, const HostModifiers& host) noexcept
{
    // Exact equality: Shift together with Command, for instance, is not a reset click.
    return mods.withoutMouseButtons() == juce::ModifierKeys (host.reset);
}
} // namespace plexa::ui
