#include "editor/analysis/FreeDecayFit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace nimb::ui
{
namespace
{
constexpr double fitStartDb = -5.0;
constexpr double deepestFitDb = -35.0;
constexpr double shallowestFitDb = -17.0; // a range of 12 dB at least
// The fit ends this far above where the measured curve ends, so the modelled part added there
// barely enters it, and this far above a floor the band settled on.
constexpr double headroomDb = 3.0;
constexpr double floorClearanceDb = 10.0;
constexpr int fewestPoints = 8;
constexpr double tinyEnergy = 1.0e-30;
constexpr double ordinaryBend = 0.3;
// The band's energy falls 60 dB in a decay time: 13.8 nepers.
constexpr double nepersPerDecay = 13.8155;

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

    // Per unit of x; NaN when the points do not define a line.
    double slope() const noexcept
    {
        const auto d = n * sxx - sx * sx;
        return n >= 2.0 && d > 0.0 ? (n * sxy - sx * sy) / d : std::nan ("");
    }

    double intercept (double s) const noexcept { return (sy - s * sx) / n; }
};

// The trigamma function, for the scatter of the logarithm of a band's energy.
double trigamma (double x) noexcept
{
    double sum = 0.0;
    for (; x < 6.0; x += 1.0)
        sum += 1.0 / (x * x);
    const auto r = 1.0 / x, r2 = r * r;
    return sum + r + 0.5 * r2 + r * r2 * (1.0 / 6.0 - r2 * (1.0 / 30.0 - r2 / 42.0));
}

// Davy's spread of a decay time fitted to a decay of band-limited noise (ISO 3382-2): 0.55 with
// 1.52 for T30, 0.88 with 1.90 for T20, the trend carried on to shorter ranges. `averaged` is
// how many decays the curve is worth: one for an interrupted noise, about ten for an integrated
// impulse response.
double noiseDecaySpread (double spanDb, double seconds, double bandwidthHz, double averaged) noexcept
{
    const auto span = std::clamp (spanDb, 10.0, 35.0);
    const auto factor = 0.55 * std::pow (30.0 / span, 1.16);
    const auto constant = 1.52 + 0.038 * (30.0 - span);
    return factor * std::sqrt ((1.0 + constant / averaged) / std::max (bandwidthHz * seconds, 1.0e-9));
}

// The bins' running mean over about the band's correlation time, centred (narrower at the
// ends): a narrow band's level fades in and out by tens of decibels from one bin to the next.
void smoothBins (const double* bins, int count, int width, double* out) noexcept
{
    const auto half = width / 2;
    double sum = 0.0;
    int lo = 0, hi = 0;
    for (int i = 0; i < count; ++i)
    {
        while (hi < count && hi <= i + half)
            sum += bins[hi++];
        while (lo < i - half)
            sum -= bins[lo++];
        out[i] = std::max (sum / (hi - lo), 0.0);
    }
}

double meanOf (const double* values, int from, int to) noexcept
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += values[i];
    return to > from ? sum / (to - from) : 0.0;
}

// The level the band settles on at the stretch's end, if its last quarter falls at less than a
// third of the rate its second quarter fell: 0 when it still falls.
double settledFloor (const double* level, int count) noexcept
{
    const auto q = count / 4;
    if (q < 2)
        return 0.0;
    const auto q1 = meanOf (level, q, 2 * q), q2 = meanOf (level, 2 * q, 3 * q), q3 = meanOf (level, 3 * q, count);
    const auto early = decibels (q1) - decibels (q2), late = decibels (q2) - decibels (q3);
    return early > 0.0 && late < early / 3.0 ? q3 : 0.0;
}

// Residual scatter of the band's level about a line, as a multiple of what noise of the band's
// width would show in windows of `windowSeconds`: a band of a few tones or modes rather than noise
// fades deeper than its width allows.
double fluctuationExcess (const double* level, int from, int to, double bandwidthHz, double windowSeconds) noexcept
{
    LineFit line;
    for (int i = from; i < to; ++i)
        line.add ((double) i, decibels (level[i]));
    const auto slope = line.slope();
    if (! std::isfinite (slope))
        return 1.0;
    const auto intercept = line.intercept (slope);
    double squares = 0.0;
    for (int i = from; i < to; ++i)
    {
        const auto r = decibels (level[i]) - (intercept + slope * i);
        squares += r * r;
    }
    const auto dof = std::max (1.0, 2.0 * bandwidthHz * windowSeconds);
    const auto dbPerNeper = 10.0 / std::log (10.0);
    return squares / std::max (1, to - from - 2) / (dbPerNeper * dbPerNeper * trigamma (0.5 * dof));
}

// A share of the decay that a table of measured points gives at `x`, straight between them and
// held beyond the first and the last.
struct StrayPoint
{
    double x, share;
};

template <std::size_t N>
double strayAt (const StrayPoint (&points)[N], double x) noexcept
{
    const auto* const first = std::begin (points);
    const auto* const last = std::end (points) - 1;
    if (x <= first->x)
        return first->share;
    if (x >= last->x)
        return last->share;
    const auto* upper = first + 1;
    while (upper->x < x)
        ++upper;
    const auto* lower = upper - 1;
    const auto t = (x - lower->x) / (upper->x - lower->x);
    return lower->share + t * (upper->share - lower->share);
}

// How far a decay read over a short range from 5 dB down strays from the one over 30 dB, as a
// share of it (root mean square), against the range in dB: impulse responses of every space with
// a tail, at DECAY 1, 2.5 and 6 s, flat and with a dark contour, each band's energy decay curve
// read both ways. The first 10 to 20 dB hold the early reflections and the tail's build-up,
// which bend it either way by a fifth and more, in wide bands as much as in narrow ones.
constexpr StrayPoint shortRangeStrays[] = { { 10.0, 0.25 }, { 12.0, 0.20 }, { 15.0, 0.16 }, { 20.0, 0.08 }, { 25.0, 0.02 } };

// How far the pooled decays of a short tail stray from its impulse responses' node decay, as a
// share of it, against the decay in seconds: 30 ms bursts 0.5 and 1.2 s apart through every
// space with a tail, flat and dark contours, at 44.1 and 192 kHz, eight decays pooled. Under
// half a second the whole decay passes within the early reflections and the network's first few
// loops, and the free decay after a sound reads another part of that uneven stretch than the
// impulse responses' 30 dB do: each space and band strays its own way, by about 5 % (root mean
// square; the Hall 10 to 16 % short, the Plate's middle bands up to 20 % long), every decay of
// the run alike. From half a second on they stray no more than longer decays do.
constexpr StrayPoint shortDecayStrays[] = { { 0.4, 0.06 }, { 0.45, 0.05 }, { 0.5, 0.0 } };

// What the fit cannot see of the decay beyond its range: a short range reads the early decay,
// a band already fallen before the stretch began only a later part of it, and a tail's build-up
// and its neighbouring bands bend each away from the rest; a short tail is all early part,
// whatever range it is read over. The same program excites every decay of a run alike, so no
// number of them averages this away.
double systematicSpread (double spanDb, double fallenBeforeDb, double seconds) noexcept
{
    const auto fallen = 0.02 + 0.075 * std::clamp ((fallenBeforeDb - 3.0) / 10.0, 0.0, 1.0);
    const auto early = std::max (strayAt (shortRangeStrays, spanDb), fallen);
    const auto shortTail = strayAt (shortDecayStrays, seconds);
    return std::sqrt (early * early + shortTail * shortTail);
}
} // namespace

std::optional<FreeDecayEstimate> fitFreeDecay (const FreeDecayStretch& stretch, double* scratch) noexcept
{
    const auto count = stretch.count;
    const auto bin = stretch.binSeconds;
    if (stretch.bins == nullptr || scratch == nullptr || count < fewestPoints || ! (bin > 0.0) || ! (stretch.bandwidthHz > 0.0))
        return std::nullopt;

    auto* const level = scratch;
    auto* const energy = scratch + count;
    auto* const curve = scratch + 2 * count;

    const auto width = std::max (1, (int) std::lround (1.0 / (stretch.bandwidthHz * bin)));
    smoothBins (stretch.bins, count, width, level);
    const auto peak = (int) (std::max_element (level, level + count) - level);
    if (! (level[peak] > tinyEnergy) || count - peak < fewestPoints)
        return std::nullopt;

    // What lies on a floor is not the decay: it is taken off, and the stretch ends well above it.
    const auto floor = settledFloor (level, count);
    auto end = count;
    if (floor > 0.0)
    {
        end = peak;
        while (end < count && level[end] > floor * std::pow (10.0, floorClearanceDb / 10.0))
            ++end;
    }
    for (int i = 0; i < end; ++i)
        energy[i] = std::max (level[i] - floor, 0.0);
    if (end - peak < fewestPoints)
        return std::nullopt;
    const auto fallDb = decibels (energy[peak]) - decibels (energy[end - 1]);

    // The late decay, for the energy beyond the usable stretch: a line through the last two
    // thirds after the peak. (Logarithms only where a line needs them: this runs in a frame.)
    LineFit late;
    for (int i = peak + (end - peak) / 3; i < end; ++i)
        if (energy[i] > 0.0)
            late.add ((double) i, decibels (energy[i]));
    const auto lateSlope = late.slope();
    const auto perBin = lateSlope < 0.0 ? std::pow (10.0, lateSlope / 10.0) : 0.0;
    const auto atEnd = lateSlope < 0.0 ? std::pow (10.0, (late.intercept (lateSlope) + lateSlope * end) / 10.0) : 0.0;

    // The energy decay curve: the band's free decay after an excitation `steps` bins long is that
    // curve less itself `steps` later, so the curve is the decay summed at steps of that length
    // (Schroeder's backward integral after a short excitation, the decay itself after a long one).
    const auto steps = stretch.excitationSeconds / bin;
    const auto beyondFrom = [&] (double x) {
        const auto start = atEnd * std::pow (perBin, x - end);
        return start / (1.0 - std::pow (perBin, std::max (1.0, steps)));
    };
    for (int i = end; i-- > 0;)
    {
        const auto later = i + std::max (1.0, steps);
        double rest;
        if (later >= end - 1)
            rest = beyondFrom (later);
        else
        {
            const auto j = (int) later;
            const auto f = later - j;
            rest = curve[j] + f * (curve[j + 1] - curve[j]);
        }
        curve[i] = energy[i] + rest;
    }
    const auto beyond = beyondFrom (end);
    const auto total = curve[0];
    if (! (total > tinyEnergy))
        return std::nullopt;

    // From 5 dB down to as far as the stretch holds measured decay.
    const auto endDb = decibels (curve[end - 1] / total);
    const auto beyondDb = decibels (beyond / total);
    const auto deepest = std::max ({ deepestFitDb, std::min (endDb, beyondDb) + headroomDb, headroomDb - fallDb });
    if (deepest > shallowestFitDb)
        return std::nullopt;

    const auto startShare = std::pow (10.0, fitStartDb / 10.0), deepestShare = std::pow (10.0, deepest / 10.0);
    int first = 0;
    while (first < end && curve[first] > startShare * total)
        ++first;
    int last = first;
    while (last < end && curve[last] >= deepestShare * total)
        ++last;
    if (last - first < fewestPoints)
        return std::nullopt;

    const auto middleDb = 0.5 * (fitStartDb + deepest);
    LineFit whole, upper, lower;
    double firstDb = 0.0, lastDb = 0.0;
    for (int i = first; i < last; ++i)
    {
        const auto db = decibels (curve[i] / total);
        whole.add ((double) i, db);
        (db >= middleDb ? upper : lower).add ((double) i, db);
        if (i == first)
            firstDb = db;
        lastDb = db;
    }

    const auto slope = whole.slope();
    if (! (slope < 0.0))
        return std::nullopt;

    FreeDecayEstimate estimate;
    estimate.dbPerSecond = -slope / bin;
    estimate.fittedSpanDb = firstDb - lastDb;

    // A short excitation leaves a curve integrated over the whole decay, as smooth as about ten
    // interrupted decays averaged; a long one leaves the one decay.
    const auto averaged = 1.0 + 9.0 * std::exp (-nepersPerDecay * stretch.excitationSeconds / estimate.seconds());
    auto spread = noiseDecaySpread (estimate.fittedSpanDb, estimate.seconds(), stretch.bandwidthHz, averaged);

    // A band of a few tones or modes rather than noise fades deeper than its width allows, and
    // its decay scatters as much more.
    spread *= std::sqrt (std::max (1.0, fluctuationExcess (energy, first, last, stretch.bandwidthHz, width * bin)));

    // The halves of a decay of noise fall at rates that scatter by about three times the whole's
    // spread, and a tail's early part and its neighbouring bands bend it by up to a third more:
    // only a bend beyond both says the stretch held two decays rather than one.
    const auto upperSlope = upper.slope(), lowerSlope = lower.slope();
    const auto bend = std::isfinite (upperSlope) && std::isfinite (lowerSlope) ? std::abs (upperSlope - lowerSlope) / -slope : 1.0;
    const auto excessBend = std::max (0.0, bend - ordinaryBend - 3.0 * spread);
    estimate.relativeSpread = std::sqrt (spread * spread + 0.0625 * excessBend * excessBend);
    estimate.systematicSpread = systematicSpread (estimate.fittedSpanDb, stretch.fallenBeforeDb, estimate.seconds());
    return estimate;
}
} // namespace nimb::ui
