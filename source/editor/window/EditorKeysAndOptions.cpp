/*
 * Handles keys and the options menu for the editor. keyPressed lets a focused text editor keep its
 * keys, lets an open shortcut sheet take only Escape, then tries firstTab, '?' for the sheet and
 * last the shortcut table built by buildShortcuts. The menu is shown asynchronously, so its
 * callbacks hold SafePointers and check endInteractions() before acting. setReducedEffects sets
 * minFrameInterval, which onDisplayFrame uses to drop frames that come too soon.
 */
#include "editor/window/PluginEditor.h"

#include "editor/window/EditorShortcuts.h"
#include "PluginProcessor.h"

namespace
{
// Seconds between animation steps: 0.03 gives about 33 steps per second with effects reduced,
// 0.0125 gives 80.
constexpr double reducedFrameInterval = 0.03;
constexpr double fullFrameInterval = 0.0125;
} // namespace

// Keys, shortcuts and the options menu.

void NimbReverbAudioProcessorEditor::toggleButtonFromKey (juce::Button& button)
{
    // Sent synchronously so the button's listeners, its parameter attachment among them, see the
    // change before the key handler returns, as with a click.
    button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
}

void NimbReverbAudioProcessorEditor::buildShortcuts()
{
    nimb::ui::buildEditorShortcuts (
        shortcuts, juce::PluginHostType().isProTools(),
        coordinated ([] (auto& editor) { editor.processor.setActiveSlot (! editor.processor.isUsingB()); }),
        coordinated ([] (auto& editor) { editor.toggleButtonFromKey (editor.freezeButton); }),
        coordinated ([] (auto& editor) { editor.toggleButtonFromKey (editor.bypassButton); }));
}

bool NimbReverbAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key with the focused text editor, so typed text never triggers a
    // shortcut.
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    if (shortcutSheet != nullptr && shortcutSheet->isVisible())
    {
        // While the sheet is open only Escape is handled; every other key returns false unhandled.
        if (key.getKeyCode() != juce::KeyPress::escapeKey)
            return false;

        shortcutSheet->setVisible (false);

        // onClose is copied before it is called.
        if (auto onClose = shortcutSheet->onClose)
            onClose();

        return true;
    }

    if (firstTab.handle (key))
        return true;

    if (key.getTextCharacter() == '?')
    {
        if (endInteractions())
            showShortcutSheet();

        // '?' is consumed even when endInteractions() refuses the sheet.
        return true;
    }

    return shortcuts.dispatch (key);
}

void NimbReverbAudioProcessorEditor::showShortcutSheet()
{
    plexa::ui::ShortcutSheet::show (*this, shortcutSheet, shortcuts);
}

void NimbReverbAudioProcessorEditor::setReducedEffects (bool reduced)
{
    minFrameInterval = reduced ? reducedFrameInterval : fullFrameInterval;
    display->setReducedEffects (reduced);
}

void NimbReverbAudioProcessorEditor::showOptionsMenu()
{
    if (! endInteractions())
        return;

    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);
    juce::PopupMenu menu;
    // KALDER_UPDATE_CHECK != 0 turns the build flag into a bool for the update items.
    tooltipHost->addOptionsSection (menu, KALDER_UPDATE_CHECK != 0);
    tooltipHost->addReduceEffectsOption (menu, [self] (bool reduced) { if (self != nullptr) self->setReducedEffects (reduced); });
    tooltipHost->addShortcutsItem (menu, [self]
    {
        if (self != nullptr && self->endInteractions())
            self->showShortcutSheet();
    });
    // Which build this is, where a user looks before reporting a problem.
    menu.addSeparator();
    menu.addItem (juce::PopupMenu::Item (juce::String (JucePlugin_Name) + " " + JucePlugin_VersionString).setEnabled (false));
    menu.setLookAndFeel (&getLookAndFeel());
    // showMenuAsync returns at once; the item callbacks run later, hence their SafePointer checks.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton).withMinimumWidth (160));
}
