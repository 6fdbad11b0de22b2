#pragma once

// The magnitude response of a shelf cascade as the audio path runs it: its
// five single-precision sections and its overall gain, evaluated in double
// precision on a dense frequency grid.

#include "engine/decay/ShelfCascade.h"

#include <vector>

namespace nimb::report
{

class DenseFrequencyGrid
{
public:
    // Evenly spaced points from DC to Nyquist, plus log-spaced points from
    // 5 Hz up, so the low shelves are resolved even at high sample rates.
    DenseFrequencyGrid (double sampleRate, int linearPoints = 4096, int logPoints = 2048);

    std::size_t size() const noexcept { return cos1.size(); }
    double hz (std::size_t point) const noexcept { return frequencies[point]; }

    // Largest gain of the cascade over the grid in dB; `atHz` receives where.
    double largestGainDb (const dsp::ShelfCascade<6>& cascade, double* atHz = nullptr) const;

private:
    std::vector<double> frequencies, cos1, sin1, cos2, sin2;
};

} // namespace nimb::report
