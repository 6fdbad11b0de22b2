#pragma once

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
    double operator[] (int band) const noexcept { return values[static_cast<std::size_t> (band)]; }

    // The loop's delays moved: every band is due again.
    void restart() noexcept { due = 6; }

    // Works out the next due band with stretchOf (band), or every due band
    // when allAtOnce. True when a band moved, so the loop must be solved
    // again; never when allAtOnce, since nothing was solved yet.
    template <typename StretchOf>
    bool refresh (bool allAtOnce, StretchOf&& stretchOf) noexcept
    {
        bool moved = false;
        while (due > 0)
        {
            const auto band = static_cast<std::size_t> (next);
            next = (next + 1) % 6;
            --due;
            const double stretch = stretchOf (static_cast<int> (band));
            moved = moved || std::abs (stretch - values[band]) > 1.0e-4 * values[band];
            values[band] = stretch;
            if (! allAtOnce)
                break;
        }
        return moved && ! allAtOnce;
    }

private:
    std::array<double, 6> values { 1.0, 1.0, 1.0, 1.0, 1.0, 1.0 };
    int due = 0, next = 0;
};

} // namespace nimb::dsp
