#pragma once

#include <cmath>
#include <optional>

namespace nimb::ui
{
/** One free decay of one band, fitted. */
struct FreeDecayEstimate
{
    double dbPerSecond = 0.0;     // how fast the band falls, positive
    double fittedSpanDb = 0.0;    // how far the fitted stretch of the decay curve falls
    double relativeSpread = 1.0;   // expected standard deviation of the decay time, as a share of it,
                                   // from this decay's own fluctuations
    double systematicSpread = 0.0; // and from what every decay of the run shares

    double seconds() const noexcept { return 60.0 / dbPerSecond; }
    double totalSpread() const noexcept { return std::sqrt (relativeSpread * relativeSpread + systematicSpread * systematicSpread); }
};

/** A band's mean energies in equal bins over one stretch of free decay, from the moment the
    input let go, and what is known of how it was excited. */
struct FreeDecayStretch
{
    const double* bins = nullptr;
    int count = 0;
    double binSeconds = 0.0;
    double bandwidthHz = 0.0;
    // How long the input fed the tail before it let go: the energy it left in the band is the
    // energy decay curve of the band's impulse response less that curve this much later.
    double excitationSeconds = 0.0;
    // How far the band had already fallen from its loudest when the input let go: a band whose
    // own sound stopped earlier shows only the later part of its decay.
    double fallenBeforeDb = 0.0;
};

/** The decay time the band's impulse response would show, from one free decay: the energy decay
    curve rebuilt from the stretch (Schroeder's backward integral after a short excitation, the
    stretch itself after a long one, and in between the stretch summed at steps of the
    excitation's length), fitted by least squares from 5 dB down to as far as the stretch allows,
    at most 35 dB and at least 12 dB. A floor the band settles on (the engine's arithmetic, dither
    or hiss fed through the tail) is taken off first, and the fit stops 10 dB above it; a stretch
    cut short has the energy a line through its late decay puts beyond it added. Nothing when the
    stretch does not fall far enough, is too short, or does not fall at all.

    The spread follows the statistics of decays of band-limited noise (Davy's formula, as in
    ISO 3382-2, with its constants for the range fitted: a narrow band, a short decay and a short
    range scatter most), widened where the band fluctuates more than noise of its bandwidth
    would (a few tones or modes rather than noise) and where the two halves of the fitted range
    fall at different rates (a decay that bends is not one decay). `scratch` holds 3 * count
    values. */
std::optional<FreeDecayEstimate> fitFreeDecay (const FreeDecayStretch& stretch, double* scratch) noexcept;
} // namespace nimb::ui
