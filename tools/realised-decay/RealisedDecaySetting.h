#pragma once

// One setting of the plug-in to measure the realised decay under: the space, DECAY, the contour
// and any other parameter, the rate and the host's block size.

#include <array>
#include <string>
#include <vector>

namespace nimb::realised
{
constexpr int numBands = 6;
using Contour = std::array<float, numBands>;

/** A parameter by its ID, in its own units (a choice by its index, a switch 0 or 1). */
struct ParameterValue
{
    std::string id;
    float value = 0.0f;
};

struct Setting
{
    int space = 0;
    double rate = 48000.0;
    float decaySeconds = 2.0f;
    Contour contour { 1, 1, 1, 1, 1, 1 };
    std::string contourName = "flat";
    std::vector<ParameterValue> extra; // applied after the above
    int hostBlock = 512;

    double requestedSeconds (int band) const { return decaySeconds * contour[(size_t) band]; }
    double longestSeconds() const;
    /** The value `extra` gives `id`, or `otherwise`. */
    float extraOr (const std::string& id, float otherwise) const;
    std::string label() const;
};
} // namespace nimb::realised
