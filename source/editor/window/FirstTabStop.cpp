/*
 * Listens for keys on the window around the editor, moving the listener whenever the editor's
 * top-level component changes. On a Tab that arrives while no child of the editor holds focus,
 * handle sends focus to the first or last stop of the editor's focus traverser and consumes the
 * key.
 */
#include "editor/window/FirstTabStop.h"

namespace nimb::ui
{
FirstTabStop::FirstTabStop (juce::Component& editorToServe) : editor (editorToServe) {}

FirstTabStop::~FirstTabStop()
{
    if (watched != nullptr)
        watched->removeKeyListener (this);
}

void FirstTabStop::windowChanged()
{
    auto* top = editor.getTopLevelComponent();

    if (top == watched.getComponent())
        return;

    if (watched != nullptr)
        watched->removeKeyListener (this);

    // No listener is kept when the editor is its own top-level component.
    watched = top != &editor ? top : nullptr;

    if (watched != nullptr)
        watched->addKeyListener (this);
}

bool FirstTabStop::handle (const juce::KeyPress& key)
{
    // A Tab is left alone when a child of the editor has focus (focus within the editor, but not
    // on the editor itself).
    if (key.getKeyCode() != juce::KeyPress::tabKey || (editor.hasKeyboardFocus (true) && ! editor.hasKeyboardFocus (false)))
        return false;

    if (auto traverser = editor.createKeyboardFocusTraverser())
    {
        const auto stops = traverser->getAllComponents (&editor);

        if (! stops.empty())
            (key.getModifiers().isShiftDown() ? stops.back() : stops.front())->grabKeyboardFocus();
    }

    // Returns true even when there are no stops, so the Tab is consumed either way.
    return true;
}
} // namespace nimb::ui
