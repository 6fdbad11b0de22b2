#pragma once

#include <cmath>

namespace nimb::dsp
{

// The six decay bands of the contour, as the solver meets them: the crossovers
// between neighbouring bands, and in each band the node where the solver meets
// its target (pulled down to 0.47 times the sample rate at low rates). Interior
// nodes sit at the geometric mean of their band's edges; the outer ones are
// fixed points well inside the first and last band. The display places its
// nodes and measures the realised decay from this one table.
inline constexpr double kEdgeHz[5] = { 150.0, 400.0, 1200.0, 3500.0, 8000.0 };
inline constexpr double kSolverNodeHz[6] = { 63.291142, 244.94897, 692.82031, 2049.3901, 5291.5024, 18960.0 };

// The band a decay node is measured over: a third of an octave around it,
// a twelfth at the top node, where the response above and below decays at
// different rates.
struct NodeBand
{
    double low, high;
};

inline NodeBand nodeMeasurementBand (int node, double omega) noexcept
{
    const double halfWidthOctaves = node == 5 ? 1.0 / 24.0 : 1.0 / 6.0;
    const double ratio = std::exp2 (halfWidthOctaves);
    return { omega / ratio, std::fmin (omega * ratio, 3.14159265358979323846) };
}

} // namespace nimb::dsp
