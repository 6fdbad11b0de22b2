/*
 * Shows or hides the owner's tooltip window, which exists only while tooltips are on, so the
 * window itself is the on/off state. The constructor reads the stored choice once, and
 * setTooltipsShown stores a new one and applies it through showWindow. The menu builders add items
 * whose callbacks first check a SafePointer to the owner, so an item chosen after the owner is
 * gone does nothing.
 */
#include "TooltipHost.h"

namespace plexa::ui
{
TooltipHost::TooltipHost (juce::Component& ownerToUse, int delayMs)
    : owner (ownerToUse), delay (delayMs)
{
    // A missing key means tooltips start on.
    showWindow (settings.getBool (showTooltipsKey, true));
}

TooltipHost::~TooltipHost() = default;

void TooltipHost::showWindow (bool shouldShow)
{
    // Creating a window only when none exists keeps a single one, so repeated calls change
    // nothing.
    if (! shouldShow)
        window.reset();
    else if (window == nullptr)
        window = std::make_unique<GlassTooltipWindow> (&owner, delay);
}

void TooltipHost::setTooltipsShown (bool shouldShow)
{
    settings.setBool (showTooltipsKey, shouldShow);
    showWindow (shouldShow);
}

void TooltipHost::addOptionsSection (juce::PopupMenu& menu, bool includeUpdateCheck)
{
    juce::Component::SafePointer<juce::Component> guard (&owner);

    menu.addSectionHeader ("OPTIONS");
    menu.addItem ("Show tooltips", true, areTooltipsShown(), [this, guard]
    {
        // Decided when chosen, not when the menu was built: another item may have changed it meanwhile.
        if (guard != nullptr)
            setTooltipsShown (! areTooltipsShown());
    });

    if (! includeUpdateCheck)
        return;

    // Read when the menu is built and captured, so choosing the item stores the opposite of the
    // tick the user saw.
    const auto checking = settings.getBool (checkForUpdatesKey, true);
    menu.addItem ("Check for updates", true, checking, [this, guard, checking]
    {
        // The update check reads the flag itself the next time it runs.
        if (guard != nullptr)
            settings.setBool (checkForUpdatesKey, ! checking);
    });
}

void TooltipHost::addReduceEffectsOption (juce::PopupMenu& menu, std::function<void (bool)> onChange)
{
    juce::Component::SafePointer<juce::Component> guard (&owner);
    const auto reduced = settings.getBool (reduceVisualEffectsKey, false);

    menu.addItem ("Reduce visual effects", true, reduced, [this, guard, reduced, onChange = std::move (onChange)]
    {
        if (guard == nullptr)
            return;

        settings.setBool (reduceVisualEffectsKey, ! reduced);

        if (onChange != nullptr)
            onChange (! reduced);
    });
}

void TooltipHost::addShortcutsItem (juce::PopupMenu& menu, std::function<void()> onOpen)
{
    juce::Component::SafePointer<juce::Component> guard (&owner);

    menu.addItem (juce::String::fromUTF8 ("Keyboard shortcuts\xe2\x80\xa6"), true, false,
                  [guard, onOpen = std::move (onOpen)]
    {
        if (guard != nullptr && onOpen != nullptr)
            onOpen();
    });
}
} // namespace plexa::ui
