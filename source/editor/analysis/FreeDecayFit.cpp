#include "editor/analysis/FreeDecayFit.h"

#include <algorithm>
#include <cmath>

namespace nimb::ui
{
namespace
{
constexpr double fitStartDb = -5.0;
constexpr double deepestFitDb = -35.0;
constexpr double shallowestFitDb = -25.0;
// The fit ends this far above where the measured curve ends, so the modelled part added there
// barely enters it.
constexpr double headroomDb = 3.0;
constexpr int fewestPoints = 8;
constexpr double tinyEnergy = 1.0e-30;
constexpr double ordinaryBend = 0.3;

double decibels (double energy) noexcept { return 10.0 * std::log10 (std::max (energy, tinyEnergy)); }

struct LineFit
{
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;

    void add (double x, double y) noexcept
    {
        n += 1.0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }

    // dB per bin; NaN when the points do not define a line.
    double slope() const noexcept
    {
        const auto d = n * sxx - sx * sx;
        return n >= 2.0 && d > 0.0 ? (n * sxy - sx * sy) / d : std::nan ("");
    }

    double intercept (double s) const noexcept { return (sy - s * sx) / n; }
};

// Davy's spread of a decay time fitted to one decay of band-limited noise, for the fitted span
// between T20 (0.88) and T30 (0.55).
double noiseDecaySpread (double spanDb, double seconds, double bandwidthHz) noexcept
{
    const auto shape = std::clamp ((spanDb - 20.0) / 10.0, 0.0, 1.0);
    const auto factor = 0.88 + (0.55 - 0.88) * shape;
    return factor * std::sqrt ((1.0 + 1.52) / std::max (bandwidthHz * seconds, 1.0e-9));
}
} // namespace

std::optional<FreeDecayEstimate> fitFreeDecay (const double* bins, int count, double binSeconds, double bandwidthHz,
                                               double fallDb, double* levelDb) noexcept
{
    if (bins == nullptr || count < fewestPoints || ! (binSeconds > 0.0))
        return std::nullopt;

    const auto peak = (int) (std::max_element (bins, bins + count) - bins);
    if (! (bins[peak] > tinyEnergy) || count - peak < fewestPoints)
        return std::nullopt;

    // The late decay, for the energy beyond the stretch: a line through the bins' levels over
    // the last two thirds after the peak. (Logarithms are taken only where a line needs them:
    // this runs inside a display frame.)
    LineFit late;
    for (int i = peak + (count - peak) / 3; i < count; ++i)
        late.add ((double) i, decibels (bins[i]));

    const auto lateSlope = late.slope();
    auto beyond = 0.0;
    if (lateSlope < 0.0)
    {
        const auto atEnd = std::pow (10.0, (late.intercept (lateSlope) + lateSlope * count) / 10.0);
        beyond = atEnd / (1.0 - std::pow (10.0, lateSlope / 10.0));
    }

    // The backward integral, as a share of its value at the stretch's start, into `curve`. (What
    // rings on before the peak, the tail still fed through the predelay, counts into it as it
    // does for the offline analyser.)
    auto* const curve = levelDb;
    auto sum = beyond;
    for (int i = count; i-- > 0;)
        curve[i] = (sum += bins[i]);
    const auto total = sum;
    for (int i = 0; i < count; ++i)
        curve[i] /= total;

    const auto endDb = decibels (beyond / total);
    const auto deepest = std::max ({ deepestFitDb, std::min (decibels (curve[count - 1]), endDb) + headroomDb, headroomDb - fallDb });
    if (deepest > shallowestFitDb)
        return std::nullopt;

    // The curve never rises: the range is the bins between the two crossings.
    const auto startShare = std::pow (10.0, fitStartDb / 10.0), deepestShare = std::pow (10.0, deepest / 10.0);
    int first = 0;
    while (first < count && curve[first] > startShare)
        ++first;
    int last = first;
    while (last < count && curve[last] >= deepestShare)
        ++last;
    if (last - first < fewestPoints)
        return std::nullopt;

    for (int i = first; i < last; ++i)
        levelDb[i] = decibels (curve[i]);

    const auto middleDb = 0.5 * (fitStartDb + deepest);
    LineFit whole, upper, lower;
    for (int i = first; i < last; ++i)
    {
        whole.add ((double) i, levelDb[i]);
        (levelDb[i] >= middleDb ? upper : lower).add ((double) i, levelDb[i]);
    }

    const auto slope = whole.slope();
    if (! (slope < 0.0))
        return std::nullopt;

    FreeDecayEstimate estimate;
    estimate.dbPerSecond = -slope / binSeconds;
    estimate.fittedSpanDb = levelDb[first] - levelDb[last - 1];

    const auto upperSlope = upper.slope(), lowerSlope = lower.slope();
    const auto bend = std::isfinite (upperSlope) && std::isfinite (lowerSlope) ? std::abs (upperSlope - lowerSlope) / -slope : 1.0;
    // The halves of a decay of noise fall at rates that scatter by about three times the whole's
    // spread, and a tail's early part and its neighbouring bands bend it by up to a third more:
    // only a bend beyond both says the stretch held two decays rather than one.
    const auto spread = noiseDecaySpread (estimate.fittedSpanDb, estimate.seconds(), bandwidthHz);
    const auto excessBend = std::max (0.0, bend - ordinaryBend - 3.0 * spread);
    estimate.relativeSpread = std::sqrt (spread * spread + 0.0625 * excessBend * excessBend);
    return estimate;
}
} // namespace nimb::ui
