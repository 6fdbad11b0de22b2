#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nimb::ui
{
/** A combo box that asks its owner before the wheel, a key or the popup acts. A refusal drops
    the event: the wheel is not passed on, the key is not consumed and no popup stays open. */
template <typename ComboBase>
class CoordinatedComboT : public ComboBase
{
public:
    using ComboBase::ComboBase;

    /** Asked before any interaction; false refuses it. Empty: always allowed. */
    std::function<bool()> beforeInteraction;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        if (mayInteract())
            ComboBase::mouseWheelMove (e, wheel);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        return mayInteract() && ComboBase::keyPressed (key);
    }

    void showPopup() override
    {
        juce::Component::SafePointer<juce::Component> self (this);

        if (mayInteract())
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
    bool mayInteract()
    {
        juce::Component::SafePointer<juce::Component> self (this);
        auto allowed = true;

        if (auto hook = beforeInteraction)
            allowed = hook();

        return allowed && self != nullptr;
    }
};
} // namespace nimb::ui
