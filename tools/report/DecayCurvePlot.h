#pragma once

// Energy decay (Schroeder) curves per band of one space, one panel per
// contour, each band beside the slope its request asks for.

#include "DecayMeasurement.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nimb::report
{

// `contours` holds one measurement per contour of the same space and rate.
juce::Image drawDecayCurves (const std::vector<const DecayMeasurement*>& contours);

} // namespace nimb::report
