#pragma once

// Normalised echo density over time of every space on one chart.

#include "DecayMeasurement.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nimb::report
{

juce::Image drawEchoDensity (const std::vector<const DecayMeasurement*>& spaces, const juce::String& title);

} // namespace nimb::report
