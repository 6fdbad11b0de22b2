/*
 * Coalesces repeated value steps on one bound parameter into a single host gesture, which a timer
 * ends after an idle time. Each public call first copies the shared State, so the State outlives
 * any re-entry or owner destruction during host calls. State decides whether a step may go ahead,
 * sends it through HostGesture, and restarts the idle watch only while the gesture stays open.
 * bind, endNow and destruction end the gesture at once.
 */
#include "GestureCoalescer.h"

namespace plexa::ui
{
// Host calls can re-enter the coalescer or destroy its owner, so every operation holds its own
// strong reference to the state; the host gesture itself keeps begin and end paired.
struct GestureCoalescer::State : public juce::Timer,
                                 public std::enable_shared_from_this<State>
{
    juce::RangedAudioParameter* bound = nullptr;
    HostGesture gesture;
    bool alive = true;
    juce::uint32 lastStepTime = 0;

    void timerCallback() override
    {
        // Ending the gesture calls the host, which may destroy the owner; this copy keeps the
        // State and its timer alive until the callback returns.
        const auto keepAlive = shared_from_this();

        // Unsigned subtraction keeps the elapsed time correct across a wrap of the millisecond
        // counter.
        if (juce::Time::getMillisecondCounter() - lastStepTime >= (juce::uint32) idleLimitMs)
            requestEnd();
    }

    void requestEnd()
    {
        stopTimer();
        gesture.end();
    }

    void noteStep()
    {
        lastStepTime = juce::Time::getMillisecondCounter();

        if (! isTimerRunning())
            startTimer (tickMs);
    }

    bool mayStep() const noexcept { return bound != nullptr && alive && ! gesture.isInsideHostCall(); }

    void stepTo (float value)
    {
        if (! mayStep())
            return;

        gesture.setValue (*bound, value);

        // alive is checked again because the host call inside setValue may have run the owner's
        // destructor.
        if (alive && gesture.isActive())
            noteStep();
    }
};

GestureCoalescer::GestureCoalescer() : state (std::make_shared<State>()) {}

GestureCoalescer::~GestureCoalescer()
{
    const auto keepAlive = state;
    // Clearing alive first makes any step that re-enters during the final end do nothing.
    keepAlive->alive = false;
    keepAlive->requestEnd();
}

void GestureCoalescer::bind (juce::RangedAudioParameter* parameter)
{
    const auto keepAlive = state;

    if (keepAlive->bound == parameter)
        return;

    // The open gesture belongs to the old parameter, so it ends before the switch; rebinding the
    // same parameter keeps it open.
    keepAlive->requestEnd();
    keepAlive->bound = parameter;
}

void GestureCoalescer::stepTo (float value)
{
    const auto keepAlive = state;
    keepAlive->stepTo (value);
}

void GestureCoalescer::stepBy (int steps, const FeelSpec& feel, bool fine)
{
    const auto keepAlive = state;
    auto* parameter = keepAlive->bound;

    if (steps == 0 || ! keepAlive->mayStep())
        return;

    const auto& range = parameter->getNormalisableRange();
    const auto direction = steps > 0 ? 1 : -1;
    const auto stepSize = fine ? feel.fineStep : feel.step;
    // Stepping starts from the parameter's current value in real units, not from any value this
    // coalescer last sent.
    auto value = (double) parameter->convertFrom0to1 (parameter->getValue());

    for (int i = 0; i < std::abs (steps); ++i)
    {
        // In proportional mode a step size of 0 or less breaks out at once, leaving the value as
        // read.
        if (feel.mode == FeelSpec::Mode::proportional)
        {
            // Steps along the normalised travel, so skewed ranges step evenly.
            if (stepSize <= 0.0)
                break;

            const auto proportion = stepProportion (parameter->convertTo0to1 ((float) value), direction, stepSize);
            value = parameter->convertFrom0to1 ((float) proportion);
        }
        else
        {
            value = stepOnGrid (value, direction, feel, fine, range.start, range.end);
        }
    }

    keepAlive->stepTo ((float) value);
}

void GestureCoalescer::endNow()
{
    const auto keepAlive = state;
    keepAlive->requestEnd();
}

void GestureCoalescer::refresh()
{
    const auto keepAlive = state;

    // Only pushes the idle deadline back; with no open gesture it neither starts the timer nor
    // opens a gesture.
    if (keepAlive->gesture.isActive())
        keepAlive->noteStep();
}

bool GestureCoalescer::isGestureOpen() const noexcept
{
    return state->gesture.isActive();
}
} // namespace plexa::ui
