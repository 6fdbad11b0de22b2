#include "DecayMeasurement.h"

#include "EngineRender.h"
#include "LevelEnvelope.h"

#include <cmath>

namespace nimb::report
{

std::optional<double> DecayMeasurement::errorPercent (int band) const
{
    const auto& measured = analysis.bands[(std::size_t) band];
    if (measured.fit == analysis::DecayFit::notReached)
        return std::nullopt;
    return 100.0 * (measured.rt60Seconds / requestedSeconds[(std::size_t) band] - 1.0);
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

    auto response = renderImpulseResponse (contourParameters (space, contour), sampleRate, impulseSecondsFor (contour));
    m.analysis = analysis::analyseDecay (response, sampleRate);
    m.audibleEndSeconds = LevelEnvelope::of (response, sampleRate).lastWithin (60.0).value_or (0.0);
    if (keepImpulseResponse)
        m.impulseResponse = std::move (response);
    return m;
}

} // namespace nimb::report
