#pragma once

#include <cstdint>

namespace plexa::ui
{
/** How one continuous control feels under the pointer, the wheel and the arrow keys.
    A plain value record: copy it wherever a control needs it. */
struct FeelSpec
{
    enum class Mode : std::int32_t
    {
        proportional = 0, // steps are fractions of the control's travel
        linear = 1,       // steps are value increments counted from origin
        ratio = 2         // steps are factors (greater than 1) counted from origin
    };

    Mode mode = Mode::proportional;
    double step = 0.05;
    double fineStep = 0.01;
    double origin = 0.0;          // a value on the grid; for ratio, 0 or less stands for 1
    double fineDragScale = 0.1;   // pointer motion factor while the fine modifier is held
    double snapGrid = 0.0;        // magnet grid for dragged values, in value units; 0 or less: off
    double snapTolerance = 0.15;  // distance within which a dragged value is pulled onto the magnet grid
    double detentValue = 0.0;
    double detentRadius = 0.0;    // 0 or less: no detent
    bool resetOnDoubleClick = true;
    double defaultValue = 0.0;
};

/** The grid index reached from grid position `position` after `steps` steps. A position within
    0.001 steps of a grid line counts as on it and moves by whole lines; an off-grid position only
    reaches the neighbouring line in the step's direction (the line below when steps is 0). */
double gridIndexAfterSteps (double position, int steps);

/** One step of `direction` (+1 or -1) on a grid of `stepSize` over a 0..1 proportion of travel.
    The result stays within 0..1; a step size of 0 or less leaves the proportion unchanged. */
double stepProportion (double proportion, int direction, double stepSize);

/** Moves `value` by whole grid steps of `feel` (its fine step when `fine`) within the range
    a..b (either order). When the mode's grid is degenerate the value only gets clamped. */
double stepOnGrid (double value, int steps, const FeelSpec& feel, bool fine, double a, double b);
} // namespace plexa::ui
