#pragma once

#include "ui/InteractionCoordinator.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nimb::ui
{
/** A combo box that claims the interaction before the wheel, a key or the popup acts, and before
    an item of a box with its own actions (the preset box's user section) acts. A refusal drops
    the event: the wheel is not passed on, the key is not consumed and no popup stays open. */
template <typename ComboBase>
class CoordinatedComboT : public ComboBase,
                          public plexa::ui::InteractionParticipant
{
public:
    template <typename... Args>
    explicit CoordinatedComboT (Args&&... args) : ComboBase (std::forward<Args> (args)...)
    {
        if constexpr (hasItemActions)
            ComboBase::onBeforeAction = [this] { return claimedAndStillHere(); };
    }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        if (claimedAndStillHere())
            ComboBase::mouseWheelMove (e, wheel);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        return claimedAndStillHere() && ComboBase::keyPressed (key);
    }

    void showPopup() override
    {
        juce::Component::SafePointer<juce::Component> self (this);

        if (claimedAndStillHere())
        {
            ComboBase::showPopup();
            return;
        }

        // JUCE marks the box as open before it asks for the popup; a refused opening must not
        // leave it marked, or the next click would only close a popup that was never shown.
        if (self != nullptr)
            ComboBase::hidePopup();
    }

private:
    template <typename Box, typename = void>
    struct HasItemActions : std::false_type {};
    template <typename Box>
    struct HasItemActions<Box, std::void_t<decltype (std::declval<Box&>().onBeforeAction)>> : std::true_type {};
    static constexpr bool hasItemActions = HasItemActions<ComboBase>::value;

    bool claimedAndStillHere()
    {
        juce::Component::SafePointer<juce::Component> self (this);
        const auto allowed = claimInteraction();
        return allowed && self != nullptr;
    }
};
} // namespace nimb::ui
