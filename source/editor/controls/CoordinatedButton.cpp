/*
 * Tells user clicks from programmatic ones. Mouse, key-state and command paths wrap the base
 * handling in a UserAction scope that raises userAction, and clicked() claims the interaction only
 * inside such a scope. A key that acts on the button, or focus gained other than by a mouse click,
 * marks the focus as not from the pointer.
 */
#include "editor/controls/CoordinatedButton.h"

#include "glass/FocusRing.h"

namespace nimb::ui
{
class CoordinatedButton::UserAction
{
public:
    // Saves the previous flag, so a scope opened inside another restores the outer value instead
    // of clearing it.
    explicit UserAction (CoordinatedButton& b) : button (&b), previous (b.userAction) { b.userAction = true; }

    ~UserAction()
    {
        // The handling may have deleted the button. The SafePointer is then null and nothing is
        // written.
        if (button != nullptr)
            button->userAction = previous;
    }

private:
    juce::Component::SafePointer<CoordinatedButton> button;
    bool previous;
};

void CoordinatedButton::mouseDown (const juce::MouseEvent& e)
{
    UserAction action (*this);
    TextButton::mouseDown (e);
}

void CoordinatedButton::mouseUp (const juce::MouseEvent& e)
{
    UserAction action (*this);
    TextButton::mouseUp (e);
}

bool CoordinatedButton::keyStateChanged (bool isKeyDown)
{
    UserAction action (*this);
    return TextButton::keyStateChanged (isKeyDown);
}

bool CoordinatedButton::keyPressed (const juce::KeyPress& key)
{
    // The key's action may delete the button, so the focus call is made only if it still exists.
    juce::Component::SafePointer<CoordinatedButton> self (this);
    const auto used = TextButton::keyPressed (key);

    if (used && self != nullptr)
        plexa::glass::setFocusFromPointer (*this, false);

    return used;
}

void CoordinatedButton::focusGained (FocusChangeType cause)
{
    plexa::glass::setFocusFromPointer (*this, cause == focusChangedByMouseClick);
    TextButton::focusGained (cause);
}

void CoordinatedButton::handleCommandMessage (int commandId)
{
    // triggerClick() arrives here: the Return key, accessibility presses and the editor's own keys.
    UserAction action (*this);
    TextButton::handleCommandMessage (commandId);
}

void CoordinatedButton::clicked()
{
    // A toggle set from the parameter or by code arrives here with the flag false and claims
    // nothing.
    if (! userAction)
        return;

    claimInteraction();
}
} // namespace nimb::ui
