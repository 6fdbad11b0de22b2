#pragma once

#include "FeelSpec.h"
#include "InteractionCoordinator.h"
#include "WheelStepper.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

namespace plexa::ui
{
/** A slider with the toolkit's feel: fine drags that change rate without a jump, a magnet grid
    and detent for dragged values, whole grid steps from the wheel and the arrow keys, and the
    host's reset click. Each burst of wheel or key steps reaches the host as one gesture that
    ends after a short idle time, any press, any other drag, or the slider's destruction. */
class FeelSlider : public juce::Slider,
                   public juce::Timer
{
public:
    FeelSlider();
    ~FeelSlider() override;

    /** The control whose interaction the slider's gestures belong to (its knob); null: none.
        Its claim runs before the slider starts any gesture of its own and may end interactions
        elsewhere, disable this slider or delete it. */
    void setInteractionOwner (InteractionParticipant* owner) noexcept { interactionOwner = owner; }
    InteractionParticipant* getInteractionOwner() const noexcept { return interactionOwner; }

    void setFeel (const FeelSpec& newFeel) { feel = newFeel; }
    const FeelSpec& getFeel() const noexcept { return feel; }

    /** Moves the value by whole grid steps inside the coalesced step gesture. */
    void applyGridSteps (int steps, bool fine);

    /** Claims the interaction for the slider's owner; true when the slider (still there) may start
        a gesture. */
    bool prepareGesture (bool endPendingGesture);

    bool isStepGestureOpen() const noexcept { return stepGesture != nullptr; }

    /** Ends an open wheel or key gesture now, without claiming anything. An owner that detaches the
        slider from its parameter before destroying it calls this first, or the host never hears the end. */
    void endStepGesture();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    void startedDragging() override;
    void stoppedDragging() override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    static constexpr juce::uint32 stepGestureIdleMs = 400;
    static constexpr int stepGestureTickMs = 60;

private:
    InteractionParticipant* interactionOwner = nullptr;
    class PreparedGestureCall;

    void timerCallback() override;
    void closeStepGesture();
    double stepOnce (double value, int direction, bool fine);

    // Velocity drags are moved here rather than by the base slider, whose speed curve would see
    // the fine drag's shortened travel and hardly slow down.
    bool movesByVelocity() const;
    double velocityStep (double travel) const;
    void dragByVelocity (const juce::MouseEvent&, juce::Point<float> delta, double scale);

    FeelSpec feel;
    WheelStepper wheel;
    juce::Point<float> virtualPosition, lastRealPosition;
    bool fineActive = false;
    // Drag notifications the base slider opened for the press being handled, and whether one of
    // them is still open: the pointer drag that mouseDrag moves.
    bool pressing = false;
    int dragsOpenedByPress = 0;
    bool pointerDrag = false;
    double dragProportion = 0.0; // where a velocity drag stands along the travel, before snapping
    std::unique_ptr<juce::Slider::ScopedDragNotification> stepGesture;
    bool openingStepGesture = false;
    bool preparing = false;
    bool ownGesture = false;
    juce::uint32 lastStepTime = 0;
    juce::Time lastWheelEventTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeelSlider)
};
} // namespace plexa::ui
