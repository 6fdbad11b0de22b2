#pragma once

#include "engine/decay/BandMixture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace nimb::dsp
{

// How much longer each band's T30 comes out than its mean loop delay
// promises (see bandT30Stretch), kept up to date over control steps: once a
// loop's delays move, each of the six bands is due once, and a step works
// out one of them (or all that are due, before the loop's first solves
// need them). A size or modulation depth under automation moves every step;
// spread out, the work never lands in one host block.
class BandStretches
{
public:
    // A band's stretch is worked out from the loop's delay at `points`
    // frequencies across it (at most kMostPoints). Where in-loop allpasses
    // ripple many times across a band, too few of them misjudge its slowest
    // modes; the pass before a loop's first solves takes
    // `pointsBeforeFirstSolve`, and the following steps refine each band.
    static constexpr int kMostPoints = kMostMixturePoints;
    explicit BandStretches (int points = kMostPoints, int pointsBeforeFirstSolve = 32) noexcept
        : fullPoints (std::min (points, kMostPoints)), quickPoints (std::min (pointsBeforeFirstSolve, fullPoints))
    {
    }

    double operator[] (int band) const noexcept { return values[static_cast<std::size_t> (band)]; }

    // The loop's delays moved: every band is due again.
    void restart() noexcept
    {
        due = 6;
        unrefined = 0;
    }

    // Works out the next due band with stretchOf (band, points), or every
    // due band on the quick points when allAtOnce; a step with nothing due
    // refines a quickly worked out band. True when a band moved, so the loop
    // must be solved again; never when allAtOnce, since nothing was solved yet.
    template <typename StretchOf>
    bool refresh (bool allAtOnce, StretchOf&& stretchOf) noexcept
    {
        if (allAtOnce)
        {
            if (due > 0 && quickPoints < fullPoints)
                unrefined = 6;
            while (due > 0)
                workOut (stretchOf, quickPoints);
            return false;
        }
        if (due > 0)
            return workOut (stretchOf, fullPoints);
        if (unrefined > 0)
        {
            --unrefined;
            return workOut (stretchOf, fullPoints);
        }
        return false;
    }

private:
    // The next band in turn; true when its stretch moved.
    template <typename StretchOf>
    bool workOut (StretchOf& stretchOf, int points) noexcept
    {
        const auto band = static_cast<std::size_t> (next);
        next = (next + 1) % 6;
        due = std::max (0, due - 1);
        const double stretch = stretchOf (static_cast<int> (band), points);
        const bool moved = std::abs (stretch - values[band]) > 1.0e-4 * values[band];
        values[band] = stretch;
        return moved;
    }

    std::array<double, 6> values { 1.0, 1.0, 1.0, 1.0, 1.0, 1.0 };
    int fullPoints, quickPoints;
    int due = 0, next = 0, unrefined = 0;
};

} // namespace nimb::dsp
