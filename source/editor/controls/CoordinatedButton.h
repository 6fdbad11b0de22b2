#pragma once

#include "ui/InteractionCoordinator.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nimb::ui
{
/** A text button that claims the interaction, ending every other open one, before a user's click
    acts. JUCE calls clicked() before the listeners and onClick, so a parameter attachment or the
    button's own action always runs after the claim. The click itself is never refused.

    Only a user's click (pointer, keyboard or accessibility press) claims: a toggle state
    set from the parameter (host automation, a state restore, the editor opening with the switch
    on) only updates the button and never ends what the user is doing elsewhere.

    A click leaves the keyboard focus on the button but draws no ring: the ring marks where the
    keys go once a key has acted on the button, or focus came by Tab. */
class CoordinatedButton : public juce::TextButton,
                          public plexa::ui::InteractionParticipant
{
public:
    using juce::TextButton::TextButton;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyStateChanged (bool isKeyDown) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void handleCommandMessage (int commandId) override;

protected:
    void clicked() override;

private:
    // Marks the scope of one user action, restoring the flag only if the button survived it.
    class UserAction;

    bool userAction = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoordinatedButton)
};
} // namespace nimb::ui
