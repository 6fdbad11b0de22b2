#include "GestureCoalescer.h"

namespace plexa::ui
{
// Host calls can re-enter the coalescer or destroy its owner, so every operation holds its own
// strong reference to the state, and depth marks a host call in progress.
struct GestureCoalescer::State : public juce::Timer,
                                 public std::enable_shared_from_this<State>
{
    juce::RangedAudioParameter* bound = nullptr;
    juce::AudioProcessorParameter* gestureParameter = nullptr;
    int idleLimit = idleLimitMs;
    int depth = 0;
    bool alive = true;
    bool gestureOpen = false;
    bool endRequested = false;
    juce::uint32 lastStepTime = 0;

    void timerCallback() override
    {
        const auto keepAlive = shared_from_this();

        if (juce::Time::getMillisecondCounter() - lastStepTime >= (juce::uint32) idleLimit)
            requestEnd();
    }

    void requestEnd()
    {
        stopTimer();
        endRequested = true;

        if (depth == 0)
            carryOutEnd();
    }

    void carryOutEnd()
    {
        endRequested = false;

        if (! gestureOpen)
            return;

        gestureOpen = false;
        ++depth;
        gestureParameter->endChangeGesture();
        --depth;
    }

    void carryOutPendingEnd()
    {
        if (depth == 0 && endRequested)
            carryOutEnd();
    }

    void noteStep()
    {
        lastStepTime = juce::Time::getMillisecondCounter();

        if (! isTimerRunning())
            startTimer (tickMs);
    }

    void stepTo (float value)
    {
        auto* parameter = bound;

        if (parameter == nullptr || ! std::isfinite (value))
            return;

        const auto normalised = parameter->convertTo0to1 (value);

        if (! alive || depth != 0 || endRequested)
            return;

        if (! gestureOpen)
        {
            gestureParameter = parameter;
            gestureOpen = true;
            ++depth;
            parameter->beginChangeGesture();
            --depth;
            carryOutPendingEnd();

            if (! alive || ! gestureOpen || gestureParameter != parameter || bound != parameter)
                return;
        }

        if (! endRequested)
            noteStep();

        if (gestureParameter == parameter)
        {
            ++depth;
            parameter->setValueNotifyingHost (normalised);
            --depth;
            carryOutPendingEnd();
        }
    }
};

GestureCoalescer::GestureCoalescer() : state (std::make_shared<State>()) {}

GestureCoalescer::~GestureCoalescer()
{
    const auto keepAlive = state;
    keepAlive->alive = false;
    keepAlive->requestEnd();
}

void GestureCoalescer::bind (juce::RangedAudioParameter* parameter)
{
    const auto keepAlive = state;

    if (keepAlive->bound == parameter)
        return;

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

    if (parameter == nullptr || steps == 0 || ! keepAlive->alive || keepAlive->depth != 0)
        return;

    const auto& range = parameter->getNormalisableRange();
    const auto direction = steps > 0 ? 1 : -1;
    const auto stepSize = fine ? feel.fineStep : feel.step;
    auto value = (double) parameter->convertFrom0to1 (parameter->getValue());

    for (int i = 0; i < std::abs (steps); ++i)
    {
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

    if (keepAlive->gestureOpen && ! keepAlive->endRequested)
        keepAlive->noteStep();
}

bool GestureCoalescer::isGestureOpen() const noexcept
{
    return state->gestureOpen;
}
} // namespace plexa::ui
