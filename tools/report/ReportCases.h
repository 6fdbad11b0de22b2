#pragma once

// The grid the acoustic report covers: every space at three sample rates,
// each with a flat and two shaped decay contours.

#include <array>
#include "engine/spaces/SpaceIndex.h"

namespace nimb::report
{

struct SpaceCase
{
    int index;
    const char* name;
};

constexpr std::array<SpaceCase, 8> kSpaces { { { 0, "Hall" },
                                               { 1, "Chamber" },
                                               { 2, "Plate" },
                                               { 3, "Room" },
                                               { 4, "Ambience" },
                                               { 5, "Cathedral" },
                                               { 6, "Nonlin" },
                                               { 7, "Nimb" } } };

constexpr int kPlateSpace = nimb::spaces::plate;
constexpr int kNonlinSpace = nimb::spaces::nonlin;
constexpr int kNimbSpace = nimb::spaces::nimbSpace;

// The rate the plots are drawn at; the tables cover all of kSampleRates.
constexpr double kPlotSampleRate = 48000.0;
constexpr std::array<double, 3> kSampleRates { 44100.0, 48000.0, 96000.0 };
// Switches and recalls are also measured at 192 kHz, where the steady signal
// moves least per sample and a step stands out most.
constexpr std::array<double, 4> kStepSampleRates { 44100.0, 48000.0, 96000.0, 192000.0 };
// Single settings at the plots' rate and at the highest.
constexpr std::array<double, 2> kParameterStepSampleRates { kPlotSampleRate, 192000.0 };

struct Contour
{
    const char* name;
    float decaySeconds;
    std::array<float, 6> bandRatios;

    double requestedSeconds (int band) const noexcept { return decaySeconds * bandRatios[(std::size_t) band]; }

    double longestSeconds() const noexcept
    {
        double longest = 0.0;
        for (int band = 0; band < 6; ++band)
            longest = longest > requestedSeconds (band) ? longest : requestedSeconds (band);
        return longest;
    }
};

// A flat tail, a dark one whose lows ring eight times longer than its highs,
// and a bright one that rises five-fold towards the top band.
inline const std::array<Contour, 3> kContours { {
    { "flat 2 s", 2.0f, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    { "dark 2.5 s", 2.5f, { 2.0f, 1.5f, 1.0f, 0.6f, 0.4f, 0.25f } },
    { "bright 1.2 s", 1.2f, { 0.5f, 0.8f, 1.0f, 1.5f, 2.0f, 2.5f } },
} };

inline const char* spaceName (int space) noexcept
{
    return kSpaces[(std::size_t) space].name;
}

// Spaces whose tail recirculates through shelf cascades.
inline bool hasLoopCascades (int space) noexcept
{
    return space != kNonlinSpace;
}

} // namespace nimb::report
