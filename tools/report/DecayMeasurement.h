#pragma once

// Reverberation time per decay band of one space, measured on the engine's
// impulse response against the times the contour asks for.

#include "ReportCases.h"

#include "analysis/DecayAnalysis.h"

#include <optional>
#include <vector>

namespace nimb::report
{

struct DecayMeasurement
{
    int space = 0;
    double sampleRate = 0.0;
    Contour contour;
    analysis::BandTimes requestedSeconds {};
    analysis::DecayAnalysis analysis;
    // The last moment the response is within 60 dB of its loudest part.
    double audibleEndSeconds = 0.0;
    // Kept for the spectrogram; only filled when asked for.
    std::vector<float> impulseResponse;

    // Measured against requested time in percent; nullopt where the band's
    // decay was not reached.
    std::optional<double> errorPercent (int band) const;
    // The band with the largest error magnitude, or nullopt if no band was reached.
    std::optional<int> worstBand() const;
    // When the echo density first reaches 0.9 while the response is still
    // audible; past that, the residue of a gate or a long-dead tail can look
    // like noise without being any part of the sound.
    std::optional<double> echoDensityReached() const;
};

DecayMeasurement measureDecay (int space, double sampleRate, const Contour& contour, bool keepImpulseResponse);

} // namespace nimb::report
