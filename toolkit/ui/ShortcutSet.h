#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

namespace plexa::ui
{
/** The editor's keyboard shortcuts and pointer gestures in one list: it dispatches key presses to
    their actions and is the source the shortcut sheet documents, so the two never disagree. */
class ShortcutSet
{
public:
    struct Row
    {
        juce::String keyLabel;      // words separated by single spaces, e.g. "CMD SHIFT Z"
        juce::String description;
        juce::String section;
        juce::Array<juce::KeyPress> keys; // empty for rows that document a pointer gesture
        std::function<void()> action;     // empty for documentation-only rows
    };

    /** Rows added from now on belong to this section. */
    void setSection (const juce::String& section);

    /** A row for one key, labelled from the key press itself. */
    void add (const juce::KeyPress& key, const juce::String& description, std::function<void()> action);

    /** A row with its own label; keys and action may be empty. */
    void add (const juce::Array<juce::KeyPress>& keys, const juce::String& keyLabel,
              const juce::String& description, std::function<void()> action);

    /** Runs the first row whose key matches; false when none does. */
    bool dispatch (const juce::KeyPress& key) const;

    const std::vector<Row>& getRows() const noexcept { return rows; }

    /** The label the sheet shows for a key press: modifier words, then the key's name, in capitals. */
    static juce::String keyLabelFor (const juce::KeyPress& key);

    /** The held modifiers as this platform's keyboard names them, e.g. "CMD SHIFT" on macOS and
        "CTRL SHIFT" elsewhere, where Command is the Control key; empty when none is held. */
    static juce::String modifierWords (const juce::ModifierKeys& modifiers);

    /** True when a pressed key triggers a row's key: same modifiers, compatible characters, and the
        same key code (letters in either case). */
    static bool keysMatch (const juce::KeyPress& rowKey, const juce::KeyPress& pressed);

private:
    juce::String currentSection;
    std::vector<Row> rows;
};
} // namespace plexa::ui
