#pragma once

#include <optional>

namespace nimb::ui
{
/** One free decay of one band, fitted. */
struct FreeDecayEstimate
{
    double dbPerSecond = 0.0;     // how fast the band falls, positive
    double fittedSpanDb = 0.0;    // how far the fitted stretch of the decay curve falls
    double relativeSpread = 1.0;  // expected standard deviation of the decay time, as a share of it

    double seconds() const noexcept { return 60.0 / dbPerSecond; }
};

/** The decay time of a band from the mean energies of equal bins over one stretch of free decay,
    from the moment the input let go: Schroeder's backward integral, with the energy
    a line through the late decay puts beyond the stretch added at its end (a stretch cut short
    by new input), fitted by least squares from 5 dB down to as far as the stretch allows, at
    most 35 dB and at least 20 dB. How far it allows is how far the band's level really fell
    over the stretch (`fallDb`, from its loudest to its end, both smoothed): the added energy
    only shapes the curve's end, it never lends a short stretch the range of a long one.
    Nothing when the stretch does not fall far enough, or is too short or not falling at all.

    The spread follows the statistics of decays of band-limited noise (Davy's formula, as in
    ISO 3382-2: a narrow band and a short decay scatter most), widened when the two halves of the
    fitted range fall at different rates (a decay that bends is not one decay). */
std::optional<FreeDecayEstimate> fitFreeDecay (const double* binEnergies, int count, double binSeconds, double bandwidthHz,
                                               double fallDb, double* scratchDb) noexcept;
} // namespace nimb::ui
