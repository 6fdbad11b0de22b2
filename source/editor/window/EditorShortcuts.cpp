/*
 * Fills a shortcut set in three sections. The gesture rows for knobs and the decay contour are
 * notes with no key and no action, so they only show on the sheet. The last section binds the A, F
 * and B keys to the toggles passed in. The modifier named for fine drag and reset comes from
 * hostModifiersFor and so depends on whether the host is Pro Tools.
 */
#include "editor/window/EditorShortcuts.h"

#include "ui/HostModifiers.h"

namespace nimb::ui
{
namespace
{
void addNote (plexa::ui::ShortcutSet& set, const juce::String& label, const char* description)
{
    // An empty KeyPress with a null callback makes a row that is shown but never triggered.
    set.add ({}, label, juce::String::fromUTF8 (description), nullptr);
}

// The keys the controls themselves test for, named as this platform's keyboard names them.
juce::String withModifier (int modifierMask, const char* gesture)
{
    // Builds labels such as the modifier's platform name, then " + drag"; the mask is turned into
    // ModifierKeys only to name it.
    return plexa::ui::ShortcutSet::modifierWords (juce::ModifierKeys (modifierMask)) + " + " + gesture;
}
} // namespace

void buildEditorShortcuts (plexa::ui::ShortcutSet& set, bool proTools,
                           std::function<void()> toggleCompareSlot,
                           std::function<void()> toggleFreeze,
                           std::function<void()> toggleBypass)
{
    // The fine and reset masks differ between Pro Tools and other hosts, so the fine-drag and
    // reset labels are built from them rather than written out.
    const auto modifiers = plexa::ui::hostModifiersFor (proTools);
    const auto fineDrag = withModifier (modifiers.fine, "drag");

    set.setSection ("CONTROLS");
    addNote (set, "Drag", "Adjust");
    addNote (set, fineDrag, "Fine adjust, 10x finer");
    addNote (set, "Wheel", "Step on the parameter grid");
    addNote (set, "SHIFT + wheel", "Fine steps");
    // Both reset gestures share one row: a double-click, or a click with the reset modifier.
    addNote (set, "Double-click / " + withModifier (modifiers.reset, "click"), "Reset to default");
    addNote (set, "Click value box", "Type an exact value, e.g. 12k or 800ms");
    addNote (set, "ARROWS", "Nudge one grid step; SHIFT = fine");

    set.setSection ("DECAY CONTOUR");
    addNote (set, "Drag node", "Decay ratio for that band, anchored under the pointer");
    addNote (set, fineDrag, "Fine adjust, 10x finer");
    addNote (set, "Wheel over a band", "Decay ratio in x1.10 steps; SHIFT = x1.02");
    addNote (set, "Double-click node", "Reset that band to x1.00");
    addNote (set, "LEFT / RIGHT", "Select a fixed frequency band");
    addNote (set, "UP / DOWN", "Step the selected ratio; SHIFT = fine");
    addNote (set, "RETURN / value click", "Type the exact ratio; seconds are derived from master DECAY");
    addNote (set, "ESC", "Cancel the draft or clear the band selection");

    set.setSection ("NIMB REVERB");
    // Each toggle is moved into the set, so the parameters are empty after these lines; the keys
    // are plain lower-case letters without modifiers.
    set.add (juce::KeyPress ('a'), "Toggle A/B compare", std::move (toggleCompareSlot));
    set.add (juce::KeyPress ('f'), "Toggle FREEZE", std::move (toggleFreeze));
    set.add (juce::KeyPress ('b'), "Toggle bypass", std::move (toggleBypass));
    // Added as notes with no action; this function binds no handler for them.
    addNote (set, "?", "Open this shortcut sheet");
    addNote (set, "ESC", "Close the sheet");
}
} // namespace nimb::ui
