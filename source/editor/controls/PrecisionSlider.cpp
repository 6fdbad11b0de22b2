#include "editor/controls/PrecisionSlider.h"

#include "glass/FocusRing.h"

namespace nimb::ui
{
PrecisionSlider::PrecisionSlider() = default;

PrecisionSlider::~PrecisionSlider() = default;

bool PrecisionSlider::isFree() const
{
    return isIdle == nullptr || isIdle();
}

bool PrecisionSlider::askBeforeInteraction()
{
    juce::Component::SafePointer<PrecisionSlider> self (this);
    auto allowed = true;

    if (auto hook = beforeInteraction)
        allowed = hook();

    return allowed && self != nullptr;
}

bool PrecisionSlider::isPlainPrimaryPress (const juce::MouseEvent& e)
{
    // Context clicks never reach the knob: a right-click neither resets nor opens a gesture.
    // Control alone is a context click only on macOS; elsewhere it is the host's reset modifier.
    return e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown() && ! e.mods.isPopupMenu();
}

bool PrecisionSlider::mayStartPointerInteraction (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! isFree() || ! isPlainPrimaryPress (e))
        return false;

    juce::Component::SafePointer<PrecisionSlider> self (this);

    if (! askBeforeInteraction())
        return false;

    endInteraction();
    return self != nullptr && isEnabled() && isFree();
}

void PrecisionSlider::mouseDown (const juce::MouseEvent& e)
{
    // A click on a knob that Tab had focused turns its ring off too: the pointer is in use now.
    plexa::glass::setFocusFromPointer (*this, true);

    if (! mayStartPointerInteraction (e))
        return;

    ownPress = true;
    pressEvent.emplace (e);
    FeelSlider::mouseDown (e);
}

void PrecisionSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! ownPress)
        return;

    pressEvent.emplace (e);
    FeelSlider::mouseDrag (e);
}

void PrecisionSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! ownPress)
        return;

    ownPress = false;
    pressEvent.reset();
    FeelSlider::mouseUp (e);
}

void PrecisionSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (mayStartPointerInteraction (e))
        FeelSlider::mouseDoubleClick (e);
}

void PrecisionSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (isEnabled() && isFree() && askBeforeInteraction())
        FeelSlider::mouseWheelMove (e, wheel);
}

bool PrecisionSlider::keyPressed (const juce::KeyPress& key)
{
    if (! (isEnabled() && isFree()))
        return false;

    juce::Component::SafePointer<PrecisionSlider> self (this);

    if (! askBeforeInteraction() || ! FeelSlider::keyPressed (key))
        return false;

    // Keys act on the knob: show which one they reach.
    if (self != nullptr)
        plexa::glass::setFocusFromPointer (*this, false);

    return true;
}

void PrecisionSlider::focusGained (FocusChangeType cause)
{
    plexa::glass::setFocusFromPointer (*this, cause == focusChangedByMouseClick);
    FeelSlider::focusGained (cause);
}

void PrecisionSlider::visibilityChanged()
{
    FeelSlider::visibilityChanged();

    if (! isVisible())
        endInteraction();
}

void PrecisionSlider::focusLost (FocusChangeType cause)
{
    juce::Component::SafePointer<PrecisionSlider> self (this);
    FeelSlider::focusLost (cause);

    if (self != nullptr)
        endInteraction();
}

void PrecisionSlider::endInteraction()
{
    juce::Component::SafePointer<PrecisionSlider> self (this);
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
