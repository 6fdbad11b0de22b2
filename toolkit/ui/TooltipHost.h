#pragma once

#include "GlassTooltip.h"
#include "Settings.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

namespace plexa::ui
{
/** Shows an editor's tooltips in the glass style, lets the user switch them off, remembers that
    choice in the shared settings file, and contributes the toolkit's entries to the editor's
    options menu. The stored choice is read once, when the host is built; from then on the menu's
    tick follows this editor's own state. */
class TooltipHost
{
public:
    TooltipHost (juce::Component& owner, int delayMs);
    ~TooltipHost();

    /** Adds the "OPTIONS" header and "Show tooltips"; with includeUpdateCheck also "Check for updates". */
    void addOptionsSection (juce::PopupMenu& menu, bool includeUpdateCheck);

    /** Adds "Reduce visual effects"; the callback receives the new setting after it is stored. */
    void addReduceEffectsOption (juce::PopupMenu& menu, std::function<void (bool)> onChange);

    /** Adds the item that opens the shortcut sheet. */
    void addShortcutsItem (juce::PopupMenu& menu, std::function<void()> onOpen);

    bool areTooltipsShown() const noexcept { return window != nullptr; }

    /** Switches tooltips on or off for this editor and stores the choice. */
    void setTooltipsShown (bool shouldShow);

    static constexpr const char* showTooltipsKey = "showTooltips";
    static constexpr const char* checkForUpdatesKey = "checkForUpdates";
    static constexpr const char* reduceVisualEffectsKey = "reduceVisualEffects";

private:
    void showWindow (bool shouldShow);

    juce::Component& owner;
    int delay;
    Settings settings;
    std::unique_ptr<GlassTooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE (TooltipHost)
};
} // namespace plexa::ui
