#pragma once

namespace nimb::dsp
{

// A value that moves linearly to each new target over a fixed number of steps.
class LinearRamp
{
public:
    // A length below one step would never move; one step means "jump".
    void setLengthInSteps (int steps) noexcept { length = steps < 1 ? 1 : steps; }

    // Ends any running movement at the target.
    void jumpToTarget() noexcept
    {
        current = target;
        remaining = 0;
    }

    void setTarget (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        target = newTarget;
        remaining = length;
        step = (target - current) / static_cast<float> (length);
    }

    float next() noexcept
    {
        if (remaining > 0)
            current = --remaining == 0 ? target : current + step;

        return current;
    }

    // The value after `steps` calls of next(), without making them.
    void skip (int steps) noexcept
    {
        if (remaining <= 0 || steps <= 0)
            return;
        if (steps >= remaining)
        {
            jumpToTarget();
            return;
        }
        remaining -= steps;
        current += step * static_cast<float> (steps);
    }

    float getCurrent() const noexcept { return current; }
    float getTarget() const noexcept { return target; }
    bool isResting() const noexcept { return remaining == 0; }
    bool isRestingAt (float value) const noexcept { return remaining == 0 && current == value; }

private:
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int remaining = 0;
    int length = 1;
};

} // namespace nimb::dsp
