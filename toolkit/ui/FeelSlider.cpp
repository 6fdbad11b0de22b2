#include "FeelSlider.h"
#include "HostModifiers.h"

namespace plexa::ui
{
// Marks the slider as driving its own gesture for one scope, so startedDragging does not claim the
// interaction a second time; the flag is put back only if the slider survived the scope.
class FeelSlider::PreparedGestureCall
{
public:
    explicit PreparedGestureCall (FeelSlider& s) : slider (&s), previous (s.ownGesture)
    {
        s.ownGesture = true;
    }

    ~PreparedGestureCall()
    {
        if (slider != nullptr)
            slider->ownGesture = previous;
    }

private:
    juce::Component::SafePointer<FeelSlider> slider;
    bool previous;
};

namespace
{
    // A drag notification whose slider was deleted while it was open must not be destroyed: its
    // destructor would reach into the dead slider. The few bytes are given up instead.
    void dropIfSliderGone (std::unique_ptr<juce::Slider::ScopedDragNotification>& notification,
                           const juce::Component::SafePointer<FeelSlider>& slider)
    {
        if (slider == nullptr)
            (void) notification.release();
    }
}

FeelSlider::FeelSlider() = default;

FeelSlider::~FeelSlider()
{
    // The host must see the end of every gesture it saw begin.
    endStepGesture();
}

void FeelSlider::endStepGesture()
{
    stopTimer();
    closeStepGesture();
}

void FeelSlider::closeStepGesture()
{
    // Moved out first: the host's end-of-gesture call may come back into this slider.
    auto closing = std::move (stepGesture);
    closing.reset();
}

bool FeelSlider::prepareGesture (bool endPendingGesture)
{
    if (preparing)
        return false;

    preparing = true;
    juce::Component::SafePointer<FeelSlider> self (this);

    if (endPendingGesture)
    {
        stopTimer();
        closeStepGesture();
    }

    if (self != nullptr && interactionOwner != nullptr)
        interactionOwner->claimInteraction();

    if (self == nullptr)
        return false;

    preparing = false;
    return isEnabled();
}

double FeelSlider::stepOnce (double value, int direction, bool fine)
{
    if (feel.mode != FeelSpec::Mode::proportional)
        return stepOnGrid (value, direction, feel, fine, getMinimum(), getMaximum());

    // Proportional steps follow the slider's own mapping, so a skewed range steps evenly along the travel.
    const auto stepSize = fine ? feel.fineStep : feel.step;

    if (stepSize <= 0.0)
        return value;

    return proportionOfLengthToValue (stepProportion (valueToProportionOfLength (value), direction, stepSize));
}

void FeelSlider::applyGridSteps (int steps, bool fine)
{
    if (preparing || ! isEnabled())
        return;

    if (stepGesture == nullptr && ! prepareGesture (false))
        return;

    juce::Component::SafePointer<FeelSlider> self (this);
    PreparedGestureCall call (*this);
    lastStepTime = juce::Time::getMillisecondCounter();

    if (stepGesture == nullptr)
    {
        openingStepGesture = true;
        auto opened = std::make_unique<juce::Slider::ScopedDragNotification> (*this);
        dropIfSliderGone (opened, self);

        if (self == nullptr)
            return;

        openingStepGesture = false;
        stepGesture = std::move (opened);
    }

    if (! isTimerRunning())
        startTimer (stepGestureTickMs);

    const auto direction = steps > 0 ? 1 : -1;
    auto value = getValue();

    for (int i = 0; i < std::abs (steps); ++i)
        value = stepOnce (value, direction, fine);

    setValue (value, juce::sendNotificationSync);
}

void FeelSlider::timerCallback()
{
    if (juce::Time::getMillisecondCounter() - lastStepTime >= stepGestureIdleMs)
    {
        stopTimer();
        closeStepGesture();
    }
}

void FeelSlider::mouseDown (const juce::MouseEvent& e)
{
    if (preparing)
        return;

    if (e.mods.isPopupMenu())
    {
        // Context clicks (menus and the like) belong to the base slider and claim nothing.
        juce::Component::SafePointer<FeelSlider> self (this);
        stopTimer();
        closeStepGesture();

        if (self != nullptr)
            Slider::mouseDown (e);

        return;
    }

    if (! prepareGesture (true))
        return;

    juce::Component::SafePointer<FeelSlider> self (this);
    PreparedGestureCall call (*this);
    const auto host = hostModifiers();

    if (isDoubleClickReturnEnabled() && isResetClick (e.mods, host))
    {
        auto reset = std::make_unique<juce::Slider::ScopedDragNotification> (*this);
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
        dropIfSliderGone (reset, self);
        return;
    }

    virtualPosition = lastRealPosition = e.position;
    fineActive = e.mods.testFlags (host.fine);
    pointerDrag = false;
    pressing = true;
    dragsOpenedByPress = 0;
    Slider::mouseDown (e);

    if (self == nullptr)
        return;

    pressing = false;
    pointerDrag = dragsOpenedByPress > 0;
    dragProportion = valueToProportionOfLength (getValue());
}

void FeelSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // Fine scales what the same pointer travel does coarsely, and is judged per event, so pressing
    // or releasing the modifier mid-drag changes the rate from where the knob is, without a jump.
    fineActive = e.mods.testFlags (hostModifiers().fine);
    const auto delta = e.position - lastRealPosition;
    const auto scale = fineActive ? feel.fineDragScale : 1.0;
    lastRealPosition = e.position;
    virtualPosition += delta * (float) scale;

    if (pointerDrag && movesByVelocity())
    {
        dragByVelocity (e, delta, scale);
        return;
    }

    // Elsewhere the base slider's motion is proportional to the travel: it follows a virtual
    // pointer that moves slower while fine is held.
    Slider::mouseDrag (e.withNewPosition (virtualPosition));
}

bool FeelSlider::movesByVelocity() const
{
    // The styles whose travel is measured along an axis; a swappable mode depends on modifiers
    // the base slider does not tell, so it keeps its own handling.
    const auto style = getSliderStyle();
    return getVelocityBasedMode() && ! getVelocityModeIsSwappable() && getMinimum() < getMaximum()
        && (style == RotaryHorizontalVerticalDrag || style == RotaryHorizontalDrag || style == RotaryVerticalDrag);
}

double FeelSlider::velocityStep (double travel) const
{
    // JUCE's velocity curve for rotary drags, whose speed limit is 200 px per event: a step of
    // the travel's proportion that grows with the pointer's speed.
    constexpr double maxSpeed = 200.0;
    const auto speed = juce::jlimit (0.0, maxSpeed, std::abs (travel));

    if (speed == 0.0)
        return 0.0;

    const auto excess = juce::jmax (0.0, speed - (double) getVelocityThreshold()) / maxSpeed;
    const auto step = 0.2 * getVelocitySensitivity()
                    * (1.0 + std::sin (juce::MathConstants<double>::pi * (1.5 + juce::jmin (0.5, getVelocityOffset() + excess))));

    return travel < 0.0 ? -step : step;
}

void FeelSlider::dragByVelocity (const juce::MouseEvent& e, juce::Point<float> delta, double scale)
{
    const auto style = getSliderStyle();
    const auto travel = style == RotaryHorizontalDrag ? (double) delta.x
                      : style == RotaryVerticalDrag   ? (double) -delta.y
                                                      : (double) (delta.x - delta.y);
    const auto step = velocityStep (travel);

    if (step == 0.0)
        return;

    auto position = dragProportion + step * scale;
    position = ! getRotaryParameters().stopAtEnd ? position - std::floor (position) : juce::jlimit (0.0, 1.0, position);
    dragProportion = position;

    e.source.enableUnboundedMouseMovement (true, false);
    setValue (snapValue (proportionOfLengthToValue (position), velocityDrag), juce::sendNotificationSync);
}

void FeelSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Component::SafePointer<FeelSlider> self (this);
    pointerDrag = false;
    Slider::mouseUp (e);

    if (self != nullptr)
        fineActive = false;
}

void FeelSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (preparing)
        return;

    if (e.mods.isPopupMenu())
    {
        if (isDoubleClickReturnEnabled())
            Slider::mouseDoubleClick (e);

        return;
    }

    if (! prepareGesture (true))
        return;

    PreparedGestureCall call (*this);
    Slider::mouseDoubleClick (e);
}

void FeelSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
{
    if (! isEnabled() || ! isScrollWheelEnabled() || isTwoValue() || isThreeValue())
    {
        Slider::mouseWheelMove (e, details);
        return;
    }

    // Some hosts deliver one wheel event twice.
    if (e.eventTime == lastWheelEventTime)
        return;

    lastWheelEventTime = e.eventTime;

    if (e.mods.isAnyMouseButtonDown() || getMinimum() >= getMaximum())
        return;

    const auto steps = wheel.step (details, e.eventTime);

    if (steps == 0)
    {
        if (stepGesture != nullptr)
            lastStepTime = juce::Time::getMillisecondCounter();

        return;
    }

    juce::Component::SafePointer<FeelSlider> self (this);
    hideTextBox (false);

    // Fine wheel steps are Shift in every host: the host's own fine modifier may scroll its window.
    if (self != nullptr)
        applyGridSteps (steps, e.mods.isShiftDown());
}

bool FeelSlider::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto mods = key.getModifiers();

    if (mods == juce::ModifierKeys() || mods == juce::ModifierKeys (juce::ModifierKeys::shiftModifier))
    {
        const auto code = key.getKeyCode();
        const auto fine = mods.isShiftDown();

        if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        {
            applyGridSteps (1, fine);
            return true;
        }

        if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        {
            applyGridSteps (-1, fine);
            return true;
        }
    }

    return Slider::keyPressed (key);
}

void FeelSlider::startedDragging()
{
    if (pressing)
        ++dragsOpenedByPress;

    // Our own gestures have already claimed the interaction.
    if (ownGesture)
        return;

    juce::Component::SafePointer<FeelSlider> self (this);

    if (! openingStepGesture)
    {
        stopTimer();
        closeStepGesture();
    }

    if (self != nullptr && interactionOwner != nullptr)
        interactionOwner->claimInteraction();
}

void FeelSlider::stoppedDragging()
{
    // A press the base slider turns into a reset opens and closes its notification at once.
    if (pressing)
        --dragsOpenedByPress;
}

double FeelSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    if (dragMode == notDragging || fineActive || feel.snapGrid <= 0.0)
        return attemptedValue;

    if (feel.detentRadius > 0.0 && std::abs (attemptedValue - feel.detentValue) <= feel.detentRadius)
        return feel.detentValue;

    const auto gridLine = std::round (attemptedValue / feel.snapGrid) * feel.snapGrid;
    return std::abs (attemptedValue - gridLine) <= feel.snapTolerance ? gridLine : attemptedValue;
}
} // namespace plexa::ui
