#pragma once

// Reverberation time per decay band of one space, measured on the engine's
// impulse response against the times the contour asks for.

#include "ReportCases.h"

#include "analysis/DecayAnalysis.h"
#include "engine/BlockParameters.h"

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
    // At the solver nodes, over kNodeResponses responses.
    analysis::NodeDecays nodes;
    // The last moment the response is within 60 dB of its loudest part.
    double audibleEndSeconds = 0.0;
    // Kept for the spectrogram; only filled when asked for.
    std::vector<float> impulseResponse;

    // Measured against requested time in percent; nullopt where the band's
    // decay was not reached.
    std::optional<double> errorPercent (int band) const;
    // The same at solver node `node`.
    std::optional<double> nodeErrorPercent (int node) const;
    // The band with the largest error magnitude, or nullopt if no band was reached.
    std::optional<int> worstBand() const;
    // When the echo density first reaches 0.9 while the response is still
    // audible; past that, the residue of a gate or a long-dead tail can look
    // like noise without being any part of the sound.
    std::optional<double> echoDensityReached() const;
};

// Responses whose band energies are summed at the nodes: enough to average
// out the scatter a single modulation state leaves at 63 Hz.
constexpr int kNodeResponses = 8;

DecayMeasurement measureDecay (int space, double sampleRate, const Contour& contour, bool keepImpulseResponse);

// Node errors of any setting (size, diffusion, modulation...), against the
// times params asks for.
struct NodeAccuracy
{
    analysis::BandTimes requestedSeconds {};
    analysis::NodeDecays nodes;

    std::optional<double> errorPercent (int node) const;
};

NodeAccuracy measureNodeAccuracy (const dsp::BlockParameters& params, double sampleRate, int responses = kNodeResponses);

} // namespace nimb::report
