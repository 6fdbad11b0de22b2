#pragma once

#include "FeelSpec.h"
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

    /** Called before the slider starts any gesture of its own. It may end interactions elsewhere,
        disable this slider or delete it. */
    std::function<void()> onPrepareGesture;

    void setFeel (const FeelSpec& newFeel) { feel = newFeel; }
    const FeelSpec& getFeel() const noexcept { return feel; }

    /** Moves the value by whole grid steps inside the coalesced step gesture. */
    void applyGridSteps (int steps, bool fine);

    /** Runs the hook; true when the slider (still there) may start a gesture. */
    bool prepareGesture (bool endPendingGesture);

    bool isStepGestureOpen() const noexcept { return stepGesture != nullptr; }

    /** Ends an open wheel or key gesture now, without running the hook. An owner that detaches the
        slider from its parameter before destroying it calls this first, or the host never hears the end. */
    void endStepGesture();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    void startedDragging() override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    static constexpr juce::uint32 stepGestureIdleMs = 400;
    static constexpr int stepGestureTickMs = 60;

private:
    class PreparedGestureCall;

    void timerCallback() override;
    void closeStepGesture();
    double stepOnce (double value, int direction, bool fine);

    FeelSpec feel;
    WheelStepper wheel;
    juce::Point<float> virtualPosition, lastRealPosition;
    bool fineActive = false;
    std::unique_ptr<juce::Slider::ScopedDragNotification> stepGesture;
    bool openingStepGesture = false;
    bool preparing = false;
    bool ownGesture = false;
    juce::uint32 lastStepTime = 0;
    juce::Time lastWheelEventTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeelSlider)
};
} // namespace plexa::ui
