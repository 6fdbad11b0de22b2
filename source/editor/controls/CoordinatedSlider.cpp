#include "editor/controls/CoordinatedSlider.h"

#include "glass/FocusRing.h"

namespace nimb::ui
{
CoordinatedSlider::CoordinatedSlider() = default;

CoordinatedSlider::~CoordinatedSlider() = default;

bool CoordinatedSlider::ownerMayInteract() const
{
    auto* owner = getInteractionOwner();
    return owner == nullptr || owner->mayInteract();
}

bool CoordinatedSlider::claimForOwner()
{
    juce::Component::SafePointer<CoordinatedSlider> self (this);
    auto* owner = getInteractionOwner();
    const auto allowed = owner == nullptr || owner->claimInteraction();
    return allowed && self != nullptr;
}

bool CoordinatedSlider::isPlainPrimaryPress (const juce::MouseEvent& e)
{
    // Context clicks never reach the knob: a right-click neither resets nor opens a gesture.
    // Control alone is a context click only on macOS; elsewhere it is the host's reset modifier.
    return e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown() && ! e.mods.isPopupMenu();
}

bool CoordinatedSlider::mayStartPointerInteraction (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! ownerMayInteract() || ! isPlainPrimaryPress (e))
        return false;

    juce::Component::SafePointer<CoordinatedSlider> self (this);

    if (! claimForOwner())
        return false;

    endInteraction();
    return self != nullptr && isEnabled() && ownerMayInteract();
}

void CoordinatedSlider::mouseDown (const juce::MouseEvent& e)
{
    // A click on a knob that Tab had focused turns its ring off too: the pointer is in use now.
    plexa::glass::setFocusFromPointer (*this, true);

    if (! mayStartPointerInteraction (e))
        return;

    ownPress = true;
    pressEvent.emplace (e);
    FeelSlider::mouseDown (e);
}

void CoordinatedSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! ownPress)
        return;

    pressEvent.emplace (e);
    FeelSlider::mouseDrag (e);
}

void CoordinatedSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! ownPress)
        return;

    ownPress = false;
    pressEvent.reset();
    FeelSlider::mouseUp (e);
}

void CoordinatedSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (mayStartPointerInteraction (e))
        FeelSlider::mouseDoubleClick (e);
}

void CoordinatedSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (isEnabled() && ownerMayInteract() && claimForOwner())
        FeelSlider::mouseWheelMove (e, wheel);
}

bool CoordinatedSlider::keyPressed (const juce::KeyPress& key)
{
    if (! (isEnabled() && ownerMayInteract()))
        return false;

    juce::Component::SafePointer<CoordinatedSlider> self (this);

    if (! claimForOwner() || ! FeelSlider::keyPressed (key))
        return false;

    // Keys act on the knob: show which one they reach.
    if (self != nullptr)
        plexa::glass::setFocusFromPointer (*this, false);

    return true;
}

void CoordinatedSlider::focusGained (FocusChangeType cause)
{
    plexa::glass::setFocusFromPointer (*this, cause == focusChangedByMouseClick);
    FeelSlider::focusGained (cause);
}

void CoordinatedSlider::visibilityChanged()
{
    FeelSlider::visibilityChanged();

    if (! isVisible())
        endInteraction();
}

void CoordinatedSlider::focusLost (FocusChangeType cause)
{
    juce::Component::SafePointer<CoordinatedSlider> self (this);
    FeelSlider::focusLost (cause);

    if (self != nullptr)
        endInteraction();
}

void CoordinatedSlider::endInteraction()
{
    juce::Component::SafePointer<CoordinatedSlider> self (this);
    endStepGesture();

    if (self == nullptr || ! ownPress || ! pressEvent.has_value())
        return;

    // Finish the drag as if the button had come up where the pointer last was.
    ownPress = false;
    const auto last = *pressEvent;
    pressEvent.reset();
    FeelSlider::mouseUp (last);
}
} // namespace nimb::ui
