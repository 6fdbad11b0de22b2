#pragma once

namespace nimb::dsp
{

// Spreads per-band work over control steps: once a loop's delays move, each
// of the six bands is due once, and a step works out one of them (or all
// that are due, before a loop's first solves need them). A size or
// modulation depth under automation moves every step; spread out, the work
// never lands in one host block.
class StaggeredBands
{
public:
    void restart() noexcept { due = 6; }

    template <typename Update>
    void run (bool allAtOnce, Update&& update) noexcept
    {
        while (due > 0)
        {
            const int band = next;
            next = (next + 1) % 6;
            --due;
            update (band);
            if (! allAtOnce)
                return;
        }
    }

private:
    int due = 0, next = 0;
};

} // namespace nimb::dsp
