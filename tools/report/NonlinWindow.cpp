/*
 * Measures where the multitap space's response window peaks and ends. measureNonlinWindow builds
 * late-only parameters for kNonlinSpace with the given DECAY and BLOOM, then renders the impulse
 * response twice. The first render's figures come from windowFiguresOf. The second render uses the
 * oneSecondOfSilence settling mode, and only its end time is kept.
 */
#include "NonlinWindow.h"

#include "EngineRender.h"
#include "LevelEnvelope.h"
#include "ReportCases.h"

#include <algorithm>

namespace nimb::report
{
namespace
{
struct WindowFigures
{
    double peakSeconds = 0.0, energy99Seconds = 0.0, endSeconds = 0.0;
};

WindowFigures windowFiguresOf (const std::vector<float>& response, double sampleRate)
{
    WindowFigures figures;
    const auto envelope = LevelEnvelope::of (response, sampleRate);
    // A figure the envelope cannot give reads as 0 s rather than failing.
    figures.peakSeconds = envelope.loudestSeconds().value_or (0.0);
    figures.endSeconds = envelope.lastWithin (40.0).value_or (0.0);

    // Two passes: the total energy first, then a running sum up to 99 % of it. For example, at 48
    // kHz, if the sum first reaches 0.99 of the total at sample 4800, the figure is 0.1 s. An
    // all-zero response gives 0 s.
    double total = 0.0;
    for (const float x : response)
        total += static_cast<double> (x) * x;
    double arrived = 0.0;
    for (std::size_t i = 0; i < response.size(); ++i)
    {
        arrived += static_cast<double> (response[i]) * response[i];
        if (arrived >= 0.99 * total)
        {
            figures.energy99Seconds = static_cast<double> (i) / sampleRate;
            break;
        }
    }
    return figures;
}
} // namespace

NonlinWindow measureNonlinWindow (double sampleRate, float decaySeconds, const WindowShape& shape)
{
    auto params = lateOnlyParameters (kNonlinSpace);
    params.decay = decaySeconds;
    params.bloom = shape.bloom;

    NonlinWindow w;
    w.sampleRate = sampleRate;
    w.decaySeconds = decaySeconds;
    w.shape = shape.name;
    // The window is limited to 0.06 to 1.2 s. Both kWindowDecays values (0.3 and 1.2) pass through
    // unchanged.
    w.requestedWindowSeconds = std::clamp (decaySeconds, 0.06f, 1.2f);

    // Half a second of room after the window, so the fade and its end fall inside the render. For
    // DECAY 0.3 the render is 0.8 s long.
    const double seconds = w.requestedWindowSeconds + 0.5;
    const auto settled = windowFiguresOf (renderImpulseResponse (params, sampleRate, seconds), sampleRate);
    w.peakSeconds = settled.peakSeconds;
    w.energy99Seconds = settled.energy99Seconds;
    w.endSeconds = settled.endSeconds;
    w.endAfterOneSecond =
        windowFiguresOf (renderImpulseResponse (params, sampleRate, seconds, Settling::oneSecondOfSilence), sampleRate).endSeconds;
    return w;
}

} // namespace nimb::report
