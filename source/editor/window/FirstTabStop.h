#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nimb::ui
{
/** The first Tab in the editor's window. While nothing inside the editor holds the keys but the editor
    itself, or the host's component around it does (a window just opened in a host), Tab goes to the
    editor's first control and Shift+Tab to its last: the toolkit alone would move nowhere, the editor
    being the only stop of the component around it. */
class FirstTabStop : private juce::KeyListener
{
public:
    explicit FirstTabStop (juce::Component& editorToServe);
    ~FirstTabStop() override;

    /** Follows the editor into the window it sits in now; call when its parents change. */
    void windowChanged();

    /** Handles `key` when it is such a first Tab; false for any other key or state. */
    bool handle (const juce::KeyPress& key);

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return handle (key); }

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> watched;
};
} // namespace nimb::ui
