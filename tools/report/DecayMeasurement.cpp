/*
 * Measures how well the engine's late field meets requested decay times. measureDecay renders one
 * mid-channel impulse response for a contour, analyses its band decays and finds the last moment
 * it is within 60 dB of its peak. For every space but the nonlinear one it also renders several
 * per-side responses to measure decay at the solver nodes. measureNodeAccuracy does only that node
 * part, for any parameters. The error methods compare measured against requested times as a signed
 * percentage.
 */
#include "DecayMeasurement.h"

#include "EngineRender.h"
#include "LevelEnvelope.h"

#include <algorithm>
#include <cmath>

namespace nimb::report
{

std::optional<double> DecayMeasurement::errorPercent (int band) const
{
    const auto& measured = analysis.bands[(std::size_t) band];
    if (measured.fit == analysis::DecayFit::notReached)
        return std::nullopt;
    // Signed: a band asked for 2.0 s that measured 2.2 s gives +10 %, one that measured 1.8 s
    // gives -10 %.
    return 100.0 * (measured.rt60Seconds / requestedSeconds[(std::size_t) band] - 1.0);
}

namespace
{
analysis::BandTimes requestedOf (const dsp::BlockParameters& params)
{
    analysis::BandTimes times {};
    for (int band = 0; band < analysis::kNumDecayBands; ++band)
        times[(std::size_t) band] = (double) params.decay * params.bandRatio[(std::size_t) band];
    return times;
}

double longestOf (const analysis::BandTimes& times)
{
    return *std::max_element (times.begin(), times.end());
}
} // namespace

std::optional<double> DecayMeasurement::nodeErrorPercent (int node) const
{
    return analysis::nodeErrorPercent (nodes, requestedSeconds, node);
}

std::optional<double> NodeAccuracy::errorPercent (int node) const
{
    return analysis::nodeErrorPercent (nodes, requestedSeconds, node);
}

NodeAccuracy measureNodeAccuracy (const dsp::BlockParameters& params, double sampleRate, int responses)
{
    NodeAccuracy accuracy;
    accuracy.requestedSeconds = requestedOf (params);
    // The T30 fit needs 40 dB of decay; a little more leaves room for the
    // noise-floor search.
    const double seconds = longestOf (accuracy.requestedSeconds) * 0.9 + 0.4;
    // Each impulse yields two responses, one per output, so halving keeps the total near
    // `responses` (8 gives 4 impulses, 8 responses); at least one impulse is always played.
    accuracy.nodes = analysis::analyseNodeDecays (renderImpulseResponses (params, sampleRate, seconds, std::max (1, responses / 2)),
                                                  sampleRate);
    return accuracy;
}

std::optional<int> DecayMeasurement::worstBand() const
{
    std::optional<int> worst;
    for (int band = 0; band < analysis::kNumDecayBands; ++band)
        if (const auto error = errorPercent (band))
            if (! worst || std::abs (*error) > std::abs (*errorPercent (*worst)))
                worst = band;
    return worst;
}

std::optional<double> DecayMeasurement::echoDensityReached() const
{
    const auto reached = analysis::timeToEchoDensity (analysis.echoDensity, 0.9);
    // A crossing after the response has fallen 60 dB below its peak is discarded.
    if (reached && *reached <= audibleEndSeconds)
        return reached;
    return std::nullopt;
}

DecayMeasurement measureDecay (int space, double sampleRate, const Contour& contour, bool keepImpulseResponse)
{
    DecayMeasurement m;
    m.space = space;
    m.sampleRate = sampleRate;
    m.contour = contour;
    for (int band = 0; band < analysis::kNumDecayBands; ++band)
        m.requestedSeconds[(std::size_t) band] = contour.requestedSeconds (band);

    const auto params = contourParameters (space, contour);
    const double seconds = impulseSecondsFor (contour);
    auto response = renderImpulseResponse (params, sampleRate, seconds);
    // For the nonlinear space the node decays stay empty.
    if (space != kNonlinSpace)
        m.nodes = analysis::analyseNodeDecays (renderImpulseResponses (params, sampleRate, seconds, kNodeResponses / 2),
                                               sampleRate);
    m.analysis = analysis::analyseDecay (response, sampleRate);
    // A response shorter than one 5 ms window gives an empty envelope, and the audible end falls
    // back to 0.
    m.audibleEndSeconds = LevelEnvelope::of (response, sampleRate).lastWithin (60.0).value_or (0.0);
    // Moved only after every analysis above has read the response.
    if (keepImpulseResponse)
        m.impulseResponse = std::move (response);
    return m;
}

} // namespace nimb::report
