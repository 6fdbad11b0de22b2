/*
 * Keeps an ordered list of rows, each tagged with the section last passed to setSection, and runs
 * a row's action when a pressed key matches one of its keys. Labels come from keyLabelFor, which
 * puts this platform's modifier words in front of keyName's capitalised key name. dispatch scans
 * rows in the order they were added and stops at the first match, so an earlier row wins over a
 * later one bound to the same key; rows without an action only document and never fire.
 */
#include "ShortcutSet.h"

namespace plexa::ui
{
namespace
{
    // Named keys are checked first, so Tab yields TAB rather than its character; after them come
    // the typed character, then the key code read as a character, and last JUCE's own description.
    juce::String keyName (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();

        if (code == juce::KeyPress::tabKey)    return "TAB";
        if (code == juce::KeyPress::returnKey) return "ENTER";
        if (code == juce::KeyPress::escapeKey) return "ESC";
        if (code == juce::KeyPress::spaceKey)  return "SPACE";
        if (code == 127 || code == juce::KeyPress::deleteKey) return "DELETE";
        if (code == juce::KeyPress::upKey)     return "UP";
        if (code == juce::KeyPress::downKey)   return "DOWN";
        if (code == juce::KeyPress::leftKey)   return "LEFT";
        if (code == juce::KeyPress::rightKey)  return "RIGHT";

        const auto character = key.getTextCharacter();

        if (character >= 33)
            return juce::String::charToString (character).toUpperCase();

        // When the press carries no text character, a code in 33..126 is shown as that character,
        // e.g. code 97 gives "A".
        if (code >= 33 && code <= 126)
            return juce::String::charToString ((juce::juce_wchar) code).toUpperCase();

        return key.getTextDescription().toUpperCase();
    }

    // Only codes below 256 are lower-cased; larger codes pass through unchanged.
    int lowerCaseCode (int code)
    {
        return code < 256 ? (int) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) : code;
    }
}

void ShortcutSet::setSection (const juce::String& section)
{
    currentSection = section;
}

void ShortcutSet::add (const juce::KeyPress& key, const juce::String& description, std::function<void()> action)
{
    // The label is fixed now, from the key and its modifiers, e.g. "CMD Z" for Command+Z on macOS.
    add (juce::Array<juce::KeyPress> { key }, keyLabelFor (key), description, std::move (action));
}

void ShortcutSet::add (const juce::Array<juce::KeyPress>& keys, const juce::String& keyLabel,
                       const juce::String& description, std::function<void()> action)
{
    // A row takes the section current at the time of the call; a later setSection does not move
    // rows already added.
    rows.push_back ({ keyLabel, description, currentSection, keys, std::move (action) });
}

bool ShortcutSet::dispatch (const juce::KeyPress& key) const
{
    for (const auto& row : rows)
    {
        // Documentation-only rows never fire, even when they list keys.
        if (row.action == nullptr)
            continue;

        for (const auto& rowKey : row.keys)
        {
            if (keysMatch (rowKey, key))
            {
                // A copy, so an action that refills the set does not pull the call out from under itself.
                const auto action = row.action;
                action();
                return true;
            }
        }
    }

    return false;
}

juce::String ShortcutSet::modifierWords (const juce::ModifierKeys& mods)
{
    juce::StringArray words;

   #if JUCE_MAC
    // Command and Control are separate keys here and get separate words, in the order CMD, CTRL,
    // ALT, SHIFT, so Command+Shift reads "CMD SHIFT".
    if (mods.isCommandDown()) words.add ("CMD");
    if (mods.isCtrlDown())    words.add ("CTRL");
   #else
    // Command is the Control key here: one key, one word.
    if (mods.isCtrlDown())    words.add ("CTRL");
   #endif
    if (mods.isAltDown())     words.add ("ALT");
    if (mods.isShiftDown())   words.add ("SHIFT");

    return words.joinIntoString (" ");
}

juce::String ShortcutSet::keyLabelFor (const juce::KeyPress& key)
{
    const auto modifiers = modifierWords (key.getModifiers());
    // With no modifiers the label is just the key name, with no leading space.
    return modifiers.isEmpty() ? keyName (key) : modifiers + " " + keyName (key);
}

bool ShortcutSet::keysMatch (const juce::KeyPress& rowKey, const juce::KeyPress& pressed)
{
    if (rowKey.getModifiers() != pressed.getModifiers())
        return false;

    // A zero text character means the press carried none, so characters are compared only when
    // both presses have one.
    const auto a = rowKey.getTextCharacter();
    const auto b = pressed.getTextCharacter();

    if (a != 0 && b != 0 && a != b)
        return false;

    const auto codeA = rowKey.getKeyCode();
    const auto codeB = pressed.getKeyCode();

    if (codeA == codeB)
        return true;

    // Codes below 256 that differ only in case still match, e.g. 90 and 122 for Z and z, as long
    // as the modifiers were equal.
    return codeA < 256 && codeB < 256 && lowerCaseCode (codeA) == lowerCaseCode (codeB);
}
} // namespace plexa::ui
