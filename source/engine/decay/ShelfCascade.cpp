#include "engine/decay/ShelfCascade.h"

#include "engine/decay/BandMixture.h"
#include "engine/decay/DecayBands.h"

#include "engine/primitives/CookbookShelf.h"

#include <algorithm>
#include <limits>

namespace nimb::dsp
{

namespace
{
constexpr double kPi = 3.14159265358979323846;

// The fit's updates: enough for the fit to settle on any contour it can
// reach; a flat one needs none. The fallback keeps its few.
constexpr int kFitUpdates = 40;
// The shelves' Q. At slope 1 (Q 0.71) a shelf spreads its step over about
// two octaves, and a band much shorter or longer than a neighbour 1.5
// octaves away was out of reach: the fit stalled or rang. At Q 0.9 the step
// is steeper and overshoots a little beside the edge, which the bounds and
// the peak search see (they take the sections as they are). Of 4,000
// random per-line requests the fit then meets 89 % of those of 0.25 to 4
// times DECAY within 5 % instead of 69 %, and 99.9 % of those of 0.5 to 2
// instead of 99.05 %. Q 1 reaches a little further on random requests but
// no longer meets a short loop's sixteenfold steps between every pair of
// neighbouring nodes, which Q 0.9 still does.
constexpr double kShelfQ = 0.9;
// Levenberg-Marquardt damping: where it starts, how it follows success and
// failure, and beyond which a step is too small to matter.
constexpr float kStartLambda = 1.0e-3f;
constexpr float kLambdaOnSuccess = 0.3f;
constexpr float kLambdaOnFailure = 8.0f;
constexpr float kLargestLambda = 1.0e6f;
// Losses closer to 0 dB than this weigh as if they were this large: the
// weights stay finite for a band that barely loses anything per pass.
constexpr float kSmallestWeightedLossDb = 1.0e-4f;
constexpr int kFallbackUpdates = 5;
constexpr float kFitToleranceDb = 0.05f;
constexpr float kJacobianHalfStepDb = 0.25f;
constexpr float kDamping = 0.02f;
constexpr float kStepLimitDb = 6.0f;
// The fit's range. Long loops lose tens of dB per pass, and steep contours
// need neighbouring shelves that push against each other: at 30 dB a
// Cathedral line of 450 ms could not reach a threefold step.
constexpr float kFitShelfLimitDb = 72.0f;
constexpr float kFitOverallMinDb = -120.0f;
constexpr float kFitOverallMaxDb = 30.0f;
constexpr float kFallbackShelfLimitDb = 48.0f;
constexpr float kFallbackOverallMinDb = -90.0f;
constexpr float kFallbackOverallMaxDb = 30.0f;
// A band may decay up to this many times longer than asked before it counts as ringing.
constexpr float kDecayOvershoot = 1.5f;
constexpr float kLoudestTargetFloorDb = -1000.0f;
// Keeps the response of every fallback and glide strictly below unity.
constexpr float kUnityHeadroomDb = -0.001f;
constexpr double kUpperMargin = 1.0001;
constexpr double kLowerMargin = 0.9999;
// A band's decay is heard (and measured) over a third of an octave around
// its node, through a filter whose skirts also pass its neighbours' modes a
// little: eighth-order Butterworth edges, followed a quarter of an octave
// beyond them, where they are 16 dB down. Nine points across that span met
// random contours as well as seventeen did.
constexpr double kHeardSkirtOctaves = 0.25;
constexpr int kHeardEdgeOrder = 8;
// Passes of the heard-decay fit: the secant it runs per band lands within
// kFitTolerance in two or three where the response slopes steeply.
constexpr int kHeardPasses = 4;
constexpr double kGoldenRatio = 0.6180339887498949;
constexpr int kGoldenIterations = 24;

double sOfOmega (double omega) noexcept
{
    // 1 - cos(omega), written so small angles keep their precision.
    const double h = std::sin (0.5 * omega);
    return 2.0 * h * h;
}

double powerToDb (double power) noexcept
{
    return 10.0 * std::log10 (std::max (power, 1e-300));
}

// A miss of a loss (dB) relative to the loss asked: about the relative miss
// of its decay time.
float relativeMiss (double missDb, double targetDb) noexcept
{
    return static_cast<float> (std::abs (missDb) / std::max (std::abs (targetDb), (double) kSmallestWeightedLossDb));
}

float clampf (float x, float lo, float hi) noexcept
{
    return std::min (std::max (x, lo), hi);
}

template <typename Array>
auto largestOf (const Array& values) noexcept
{
    return *std::max_element (values.begin(), values.end());
}

// Stationary points of N(s) / D(s) inside (0, 2): the roots of
// (n2 d1 - n1 d2) s^2 + 2 (n2 d0 - n0 d2) s + (n1 d0 - n0 d1).
template <typename Shelf>
int stationaryPoints (const Shelf& p, double (&roots)[2]) noexcept
{
    const double a = p.n2 * p.d1 - p.n1 * p.d2;
    const double b = 2.0 * (p.n2 * p.d0 - p.n0 * p.d2);
    const double c = p.n1 * p.d0 - p.n0 * p.d1;
    const double discriminant = b * b - 4.0 * a * c;
    if (! (discriminant >= 0.0))
        return 0;

    // Cancellation-free form: the two roots never come from subtracting
    // nearly equal numbers.
    const double q = -0.5 * (b + (b >= 0.0 ? 1.0 : -1.0) * std::sqrt (discriminant));
    int count = 0;
    const auto keepInside = [&] (double root)
    {
        if (root > 0.0 && root < 2.0)
            roots[count++] = root;
    };
    if (a != 0.0)
        keepInside (q / a);
    if (q != 0.0)
        keepInside (c / q);
    return count;
}

template <typename Shelf>
double shelfMaxOver (const Shelf& p, double sa, double sb) noexcept
{
    double m = std::max (p.powerAt (sa), p.powerAt (sb));
    for (int i = 0; i < p.turns; ++i)
        if (p.turn[i] > sa && p.turn[i] < sb)
            m = std::max (m, p.powerAt (p.turn[i]));
    return m;
}

template <typename Polys>
double exactPower (const Polys& polys, double s) noexcept
{
    double product = 1.0;
    for (const auto& shelf : polys.shelves)
        product *= shelf.powerAt (s);
    return product;
}
} // namespace

template <int Bands>
void ShelfCascade<Bands>::prepare (double sampleRate, bool splitInnerShelves) noexcept
{
    rate = sampleRate;
    for (int e = 0; e < kShelves; ++e)
        shelfSections[static_cast<size_t> (e)] = splitInnerShelves && e > 0 && e + 1 < kShelves ? 2 : 1;
    sections_ = sectionsBefore (kShelves);

    for (int e = 0; e < kShelves; ++e)
    {
        const double omega = 2.0 * kPi * std::min (0.45 * sampleRate, kEdgeHz[e]) / sampleRate;
        edgeOmega[e] = omega;
        edgeSValue[e] = sOfOmega (omega);
        edgeCos[e] = std::cos (omega);
        edgeSin[e] = std::sin (omega);
    }

    for (int j = 0; j < Bands; ++j)
    {
        const double omega = 2.0 * kPi * std::min (0.47 * sampleRate, kSolverNodeHz[j]) / sampleRate;
        nodeOmega[j] = static_cast<float> (omega);
        nodeCos[j] = static_cast<float> (std::cos (omega));
        nodeSin[j] = static_cast<float> (std::sin (omega));
        nodeCos2[j] = static_cast<float> (std::cos (2.0 * omega));
        nodeSin2[j] = static_cast<float> (std::sin (2.0 * omega));
        nodeSValue[j] = sOfOmega (omega);
    }

    prepareHeardBands();

    // Dense grid: DC, 94 log-spaced frequencies from 1 Hz up, Nyquist.
    const double nyquist = 0.5 * sampleRate;
    grid[0] = 0.0;
    for (int m = 1; m <= kDensePoints - 2; ++m)
    {
        const double hz = std::pow (nyquist, static_cast<double> (m - 1) / (kDensePoints - 2));
        grid[m] = sOfOmega (2.0 * kPi * hz / sampleRate);
    }
    grid[kDensePoints - 1] = 2.0;

    // Probe points: five per band, neighbouring bands sharing their edge.
    double* probe = grid.data() + kDensePoints;
    const double firstEdge = edgeOmega[0];
    const double bandZeroFractions[5] = { 0.0, 0.125, 0.25, 0.5, 1.0 };
    for (int i = 0; i < 5; ++i)
        probe[i] = sOfOmega (firstEdge * bandZeroFractions[i]);
    for (int j = 1; j < Bands; ++j)
    {
        const double lowOmega = edgeOmega[j - 1];
        const double highOmega = j < kShelves ? edgeOmega[j] : kPi;
        for (int i = 0; i < 5; ++i)
            probe[4 * j + i] = sOfOmega (lowOmega * std::pow (highOmega / lowOmega, 0.25 * i));
    }
    probe[4 * Bands] = 2.0;

    // The peak search looks between the dense points and the probe points
    // (which hold every band edge) in order: at a low rate the top band is a
    // sliver between its edge and Nyquist with no dense point inside, and a
    // shelf's overshoot beside its edge peaked there unseen.
    searchGrid = grid;
    std::sort (searchGrid.begin(), searchGrid.end());

    sections.fill (Section {});
    overallGain = 1.0f;
    clear();
}

template <int Bands>
typename ShelfCascade<Bands>::Section ShelfCascade<Bands>::shelfSection (int edge, float gainDb) const noexcept
{
    if (std::abs (gainDb) < 0.0001f)
        return {};

    // One of the shelf's equal sections, with its share of the gain. The
    // loops run exactly these coefficients, which the solver proves.
    const auto c = cookbookLowShelf (edgeCos[edge], edgeSin[edge], gainDb / sectionsOf (edge), kShelfQ);
    Section s;
    s.b0 = c.b0 / c.a0;
    s.b1 = c.b1 / c.a0;
    s.b2 = c.b2 / c.a0;
    s.a1 = c.a1 / c.a0;
    s.a2 = c.a2 / c.a0;
    return s;
}

template <int Bands>
int ShelfCascade<Bands>::sectionsBefore (int shelf) const noexcept
{
    int count = 0;
    for (int e = 0; e < shelf; ++e)
        count += sectionsOf (e);
    return count;
}

template <int Bands>
void ShelfCascade<Bands>::applySolution (const Solution& solution) noexcept
{
    for (int e = 0; e < kShelves; ++e)
    {
        const Section half = shelfSection (e, solution[e]);
        for (int i = 0; i < sectionsOf (e); ++i)
            sections[static_cast<size_t> (sectionsBefore (e) + i)] = half;
    }
    overallGain = std::pow (10.0f, solution[kShelves] / 20.0f);
}

template <int Bands>
void ShelfCascade<Bands>::clear() noexcept
{
    z1.fill (0.0);
    z2.fill (0.0);
}

template <int Bands>
bool ShelfCascade<Bands>::stateIsFinite() const noexcept
{
    for (int i = 0; i < sections_; ++i)
        if (! std::isfinite (z1[i]) || ! std::isfinite (z2[i]))
            return false;
    return true;
}

template <int Bands>
float ShelfCascade<Bands>::sectionResponseDb (const Section& s, int node) const noexcept
{
    // The squared magnitude as a ratio of quadratics in s = 1 - cos(omega),
    // in double. Near DC a low shelf's numerator and denominator are tiny
    // differences of terms near 1; worked out from cos(omega) in single
    // precision they cancelled into noise of a few thousandths of a dB at
    // 192 kHz, which is several percent of a short loop's loss per pass.
    const double b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
    const double x = nodeSValue[node];
    const double n = (b0 + b1 + b2) * (b0 + b1 + b2) - 2.0 * (b0 * b1 + 4.0 * b0 * b2 + b1 * b2) * x + 4.0 * b0 * b2 * x * x;
    const double d = (1.0 + a1 + a2) * (1.0 + a1 + a2) - 2.0 * (a1 + 4.0 * a2 + a1 * a2) * x + 4.0 * a2 * x * x;
    // The floors keep an extreme section at -240 dB instead of minus infinity.
    return static_cast<float> (10.0 * std::log10 (std::max (n / std::max (d, 1e-24), 1e-24)));
}

template <int Bands>
void ShelfCascade<Bands>::residualsDb (const BandGains& targets, const Solution& x,
                                       std::array<float, Bands>& residuals) const noexcept
{
    std::array<Section, kShelves> trial;
    for (int e = 0; e < kShelves; ++e)
        trial[e] = shelfSection (e, x[e]);

    for (int i = 0; i < Bands; ++i)
    {
        float response = x[kShelves];
        for (int e = 0; e < kShelves; ++e)
            response += sectionsOf (e) * sectionResponseDb (trial[e], i);
        residuals[i] = targets[i] - response;
    }
}

template <int Bands>
void ShelfCascade<Bands>::jacobianAt (const Solution& x, Matrix& jacobian) const noexcept
{
    // Shelves add in dB, so each column only needs its own shelf's response;
    // central difference over 0.5 dB.
    for (int e = 0; e < kShelves; ++e)
    {
        const Section up = shelfSection (e, x[e] + kJacobianHalfStepDb);
        const Section down = shelfSection (e, x[e] - kJacobianHalfStepDb);
        for (int i = 0; i < Bands; ++i)
            jacobian[i][e] = sectionsOf (e) * (sectionResponseDb (up, i) - sectionResponseDb (down, i))
                           / (2.0f * kJacobianHalfStepDb);
    }
    for (int i = 0; i < Bands; ++i)
        jacobian[i][kShelves] = 1.0f;
}

template <int Bands>
void ShelfCascade<Bands>::dampedStep (const Matrix& jacobian, const std::array<float, Bands>& residuals,
                                      float addedDamping, float scaledDamping, std::array<float, Bands>& step) noexcept
{
    Matrix normal {};
    std::array<float, Bands> rhs {};
    for (int r = 0; r < Bands; ++r)
    {
        for (int c = 0; c < Bands; ++c)
        {
            float sum = 0.0f;
            for (int i = 0; i < Bands; ++i)
                sum += jacobian[i][r] * jacobian[i][c];
            normal[r][c] = sum;
        }
        float sum = 0.0f;
        for (int i = 0; i < Bands; ++i)
            sum += jacobian[i][r] * residuals[i];
        rhs[r] = sum;
    }
    for (int r = 0; r < Bands; ++r)
        normal[r][r] += scaledDamping * normal[r][r] + addedDamping;

    Matrix inverse;
    invert (normal, inverse);
    for (int r = 0; r < Bands; ++r)
    {
        float sum = 0.0f;
        for (int c = 0; c < Bands; ++c)
            sum += inverse[r][c] * rhs[c];
        step[r] = clampf (sum, -kStepLimitDb, kStepLimitDb);
    }
}

template <int Bands>
void ShelfCascade<Bands>::weightedStep (const Solution& x, const std::array<float, Bands>& residuals,
                                        const std::array<float, Bands>& weights, float lambda,
                                        std::array<float, Bands>& step) const noexcept
{
    Matrix jacobian {};
    jacobianAt (x, jacobian);
    std::array<float, Bands> weighted;
    for (int i = 0; i < Bands; ++i)
    {
        for (int c = 0; c < Bands; ++c)
            jacobian[i][c] *= weights[i];
        weighted[i] = weights[i] * residuals[i];
    }
    // Marquardt's scaling: the damping acts alike on a shelf whose gain
    // barely reaches the nodes and on the overall gain that reaches them all.
    dampedStep (jacobian, weighted, 1.0e-9f, lambda, step);
}

template <int Bands>
float ShelfCascade<Bands>::fitRelative (const BandGains& targets, Solution& x) const noexcept
{
    // A node's decay time is inversely proportional to its loss per pass, so
    // a miss of r dB on a loss of t dB moves its decay by about r / t. The
    // fit weighs each node's miss by 1 / |t|: it balances errors of decay
    // time, not of dB. An unweighted fit traded the small loss of a long band
    // for the large loss of a short neighbour and stopped at 0.05 dB, which
    // is 12 % of the loss of a short loop. Where a contour is out of the
    // cascade's reach, the long bands (small losses, heavy weights) are kept
    // and their short neighbours take the miss, coming out longer.
    std::array<float, Bands> weights;
    float heaviest = 0.0f;
    for (int i = 0; i < Bands; ++i)
    {
        weights[i] = 1.0f / std::max (std::abs (targets[i]), kSmallestWeightedLossDb);
        heaviest = std::max (heaviest, weights[i]);
    }
    for (auto& w : weights)
        w /= heaviest; // the largest weight 1: the normal matrix stays well scaled in single precision

    const auto costOf = [&] (const std::array<float, Bands>& residuals, float& worst) {
        float cost = 0.0f;
        worst = 0.0f;
        for (int i = 0; i < Bands; ++i)
        {
            const float relative = residuals[i] * weights[i];
            cost += relative * relative;
            worst = std::max (worst, relativeMiss (residuals[i], targets[i]));
        }
        return cost;
    };

    std::array<float, Bands> residuals, step;
    residualsDb (targets, x, residuals);
    float worst = 0.0f;
    float cost = costOf (residuals, worst);
    float lambda = kStartLambda;
    for (int update = 0; update < kFitUpdates && worst >= kFitTolerance && lambda < kLargestLambda; ++update)
    {
        weightedStep (x, residuals, weights, lambda, step);
        Solution trial;
        for (int k = 0; k < Bands; ++k)
            trial[k] = k < kShelves ? clampf (x[k] + step[k], -kFitShelfLimitDb, kFitShelfLimitDb)
                                    : clampf (x[k] + step[k], kFitOverallMinDb, kFitOverallMaxDb);
        std::array<float, Bands> trialResiduals;
        residualsDb (targets, trial, trialResiduals);
        float trialWorst = 0.0f;
        const float trialCost = costOf (trialResiduals, trialWorst);
        if (trialCost < cost)
        {
            x = trial;
            residuals = trialResiduals;
            cost = trialCost;
            worst = trialWorst;
            lambda *= kLambdaOnSuccess;
        }
        else
        {
            lambda *= kLambdaOnFailure;
        }
    }
    return worst;
}

template <int Bands>
typename ShelfCascade<Bands>::Solution ShelfCascade<Bands>::naturalStart (const BandGains& targets) noexcept
{
    // Each shelf lifts everything below its edge, so the natural start is
    // the step between neighbouring targets, with the top band's target as
    // the overall gain.
    Solution x;
    for (int e = 0; e < kShelves; ++e)
        x[e] = clampf (targets[e] - targets[e + 1], -24.0f, 24.0f);
    x[kShelves] = clampf (targets[kShelves], -60.0f, 24.0f);
    return x;
}

template <int Bands>
bool ShelfCascade<Bands>::tryEasedRequests (const BandGains& targets, const Solution& fitted, Solution& x) const noexcept
{
    // Where the exact fit rings too long, the short bands around the ringing
    // one move towards the longest of them; the bands further away keep their
    // requests. Only if that cannot be made safe does the whole contour ease
    // towards its longest band.
    BandLevels peaks;
    bandPeaksDb (fitted, peaks);
    const auto limit = ringLimitsDb (targets);
    std::array<bool, Bands> eases {};
    for (int j = 0; j < Bands; ++j)
        if (peaks[j] >= 0.0 || peaks[j] > limit[j])
            for (int k = std::max (0, j - 1); k <= std::min (Bands - 1, j + 1); ++k)
                eases[k] = true;

    // The fit at a share of each eased band's distance from the longest:
    // safe or not. A share of 0 makes the eased stretch flat.
    const auto fitAt = [&] (bool local, float share, Solution& trial) {
        BandGains eased = targets;
        for (int j = 0; j < Bands;)
        {
            if (local && ! eases[j])
            {
                ++j;
                continue;
            }
            int end = j;
            while (end < Bands && (! local || eases[end]))
                ++end;
            const float longest = *std::max_element (targets.begin() + j, targets.begin() + end);
            for (int k = j; k < end; ++k)
                eased[k] = longest + share * (targets[k] - longest);
            j = end;
        }
        trial = naturalStart (eased);
        fitRelative (eased, trial);
        // Safe for what was asked: no band rings longer than the request allows.
        return ! ringsTooLong (targets, trial);
    };

    // The largest share that is safe, to within a sixty-fourth: the short
    // bands give way no further than they must.
    constexpr int kBisections = 6;
    for (const bool local : { true, false })
    {
        Solution trial;
        if (! fitAt (local, 0.0f, trial))
            continue;
        Solution safe = trial;
        float safeShare = 0.0f, unsafeShare = 1.0f;
        for (int step = 0; step < kBisections; ++step)
        {
            const float share = 0.5f * (safeShare + unsafeShare);
            if (fitAt (local, share, trial))
            {
                safeShare = share;
                safe = trial;
            }
            else
            {
                unsafeShare = share;
            }
        }
        x = safe;
        return true;
    }
    return false;
}

template <int Bands>
void ShelfCascade<Bands>::gaussNewtonStep (const Solution& x, const std::array<float, Bands>& residuals,
                                           std::array<float, Bands>& step) const noexcept
{
    Matrix jacobian {};
    jacobianAt (x, jacobian);
    dampedStep (jacobian, residuals, kDamping, 0.0f, step);
}

template <int Bands>
void ShelfCascade<Bands>::prepareHeardBands() noexcept
{
    // Log-spaced points across each band and its skirts; each point stands
    // for the modes of its stretch of frequency (as many per hertz anywhere)
    // as the band's filter weighs them.
    for (int j = 0; j < Bands; ++j)
    {
        const auto band = nodeMeasurementBand (j, nodeOmega[j]);
        const double low = band.low * std::exp2 (-kHeardSkirtOctaves);
        const double high = std::min (band.high * std::exp2 (kHeardSkirtOctaves), kPi);
        for (int i = 0; i < kHeardPoints; ++i)
        {
            const double omega = low * std::pow (high / low, static_cast<double> (i) / (kHeardPoints - 1));
            const double belowLow = std::pow (band.low / omega, kHeardEdgeOrder);
            const double aboveHigh = band.high < kPi ? std::pow (omega / band.high, kHeardEdgeOrder) : 0.0;
            heardS[j][i] = sOfOmega (omega);
            heardShare[j][i] = omega / ((1.0 + belowLow * belowLow) * (1.0 + aboveHigh * aboveHigh));
        }
    }
}

template <int Bands>
double ShelfCascade<Bands>::heardLossDb (const PowerPolys& polys, int band) const noexcept
{
    const double nodeDb = powerToDb (exactPower (polys, nodeSValue[band])) + polys.overallDb;
    if (! (nodeDb < 0.0))
        return nodeDb;

    // Each point's decay time relative to the node's: inversely as its loss.
    // A point that does not decay on its own is held by the loop's other
    // losses, and the band is left to its node.
    double time[kHeardPoints];
    const auto decays = [&] (int i) {
        const double db = powerToDb (exactPower (polys, heardS[band][i])) + polys.overallDb;
        time[i] = nodeDb / db;
        return db < 0.0;
    };
    constexpr int last = kHeardPoints - 1;
    if (! decays (0) || ! decays (last))
        return nodeDb;
    // Where the response is as flat across the span's ends as at its node,
    // the band mixes to its node's decay: most bands of most contours.
    if (std::abs (time[0] - 1.0) < 0.004 && std::abs (time[last] - 1.0) < 0.004)
        return nodeDb;

    double shortest = std::min (time[0], time[last]), longest = std::max (time[0], time[last]);
    for (int i = 1; i < last; ++i)
    {
        if (! decays (i))
            return nodeDb;
        shortest = std::min (shortest, time[i]);
        longest = std::max (longest, time[i]);
    }
    // Times within a percent of each other mix to within a tenth of one.
    if (longest < 1.01 * shortest)
        return nodeDb;
    return nodeDb / mixtureT30 (heardShare[band].data(), time, kHeardPoints);
}

template <int Bands>
float ShelfCascade<Bands>::worstHeardMiss (const BandGains& targets, const Solution& solution) const noexcept
{
    const PowerPolys polys = powerPolys (solution);
    float worst = 0.0f;
    for (int j = 0; j < Bands; ++j)
        worst = std::max (worst, relativeMiss (heardLossDb (polys, j) - targets[j], targets[j]));
    return worst;
}

template <int Bands>
float ShelfCascade<Bands>::fitAsHeard (const BandGains& targets, Solution& x) const noexcept
{
    // A band's modes decay at the rates of every frequency in it, and where
    // the response slopes across the band the slowest of them outlast the
    // rest: between two much shorter neighbours a long band's response is
    // still rising through its node, and the band rang a quarter longer than
    // its node. The fit therefore asks each node for the loss that makes its
    // band's mixture decay as requested, found by a secant per band on the
    // fitted responses.
    BandGains asked = targets;
    // Where the nodes themselves are out of the shelves' reach, the bands'
    // mixtures are beside the point: such fits end after their first pass.
    bool nodesMet = fitRelative (asked, x) < kFitTolerance;
    std::array<double, Bands> lastAsked {}, lastHeard {};
    std::array<bool, Bands> stepped {};
    for (int pass = 0;; ++pass)
    {
        const PowerPolys polys = powerPolys (x);
        float heardMiss = 0.0f;
        bool moved = false;
        for (int j = 0; j < Bands; ++j)
        {
            const double heard = heardLossDb (polys, j);
            const double target = targets[j];
            heardMiss = std::max (heardMiss, relativeMiss (heard - target, target));
            if (! (target < 0.0 && heard < 0.0))
            {
                asked[j] = targets[j]; // a band that keeps its energy: nothing decays to be heard
                continue;
            }
            const double now = asked[j];
            double next = now * target / heard;
            if (stepped[j] && std::abs (heard - lastHeard[j]) > 1e-9 * std::abs (heard))
                next = now + (target - heard) * (now - lastAsked[j]) / (heard - lastHeard[j]);
            // A node is asked for 0.7 to 1.5 times its band's loss, no
            // further: a step beyond is the secant overshooting.
            next = std::min (std::max (next, 1.5 * target), 0.7 * target);
            lastAsked[j] = now;
            lastHeard[j] = heard;
            stepped[j] = true;
            if (std::abs (next - now) > 0.5 * kFitTolerance * std::abs (now))
            {
                asked[j] = static_cast<float> (next);
                moved = true;
            }
        }
        if (! moved || ! nodesMet || pass == kHeardPasses)
            return heardMiss;
        nodesMet = fitRelative (asked, x) < kFitTolerance;
    }
}

template <int Bands>
typename ShelfCascade<Bands>::SolveResult
    ShelfCascade<Bands>::solveDb (const BandGains& targets, Solution& solution, bool urgent,
                                  float* worstMiss) const noexcept
{
    Solution x = naturalStart (targets);
    const float miss = fitAsHeard (targets, x);
    if (! ringsTooLong (targets, x))
    {
        solution = x;
        if (worstMiss != nullptr)
            *worstMiss = miss;
        return miss < kFitTolerance ? solved : closestReachable;
    }

    // Steps too steep for the shelves make them overshoot between the nodes.
    // Rather than lowering the whole contour under the overshoot (which made
    // every band as short as the shortest), the short bands around it give
    // way: their losses move towards the longest nearby band's until the fit
    // is safe. Long bands keep their times, the others come out longer than
    // asked, never shorter.
    if (tryEasedRequests (targets, x, x))
    {
        solution = x;
        if (worstMiss != nullptr)
            *worstMiss = worstHeardMiss (targets, x);
        return closestReachable;
    }
    if (! urgent)
        return notProven;

    std::array<float, Bands> residuals, step;

    // Fallback: a wider fit that keeps its best iterate, then an overall
    // gain low enough that the whole response sits under the loudest target.
    for (int e = 0; e < kShelves; ++e)
        x[e] = clampf (targets[e] - targets[e + 1], -kFallbackShelfLimitDb, kFallbackShelfLimitDb);
    x[kShelves] = clampf (targets[kShelves], kFallbackOverallMinDb, kFallbackOverallMaxDb);

    float bestError = std::numeric_limits<float>::max();
    Solution best = x;
    int staleCount = 0;
    for (int update = 0;; ++update)
    {
        residualsDb (targets, x, residuals);
        float error = 0.0f;
        for (float r : residuals)
            error = std::max (error, std::abs (r));

        if (error < 0.99f * bestError)
        {
            bestError = error;
            best = x;
            staleCount = 0;
        }
        else if (++staleCount >= 3)
        {
            break;
        }
        if (update >= kFallbackUpdates || error < kFitToleranceDb)
            break;

        gaussNewtonStep (x, residuals, step);
        for (int e = 0; e < kShelves; ++e)
            x[e] = clampf (x[e] + step[e], -kFallbackShelfLimitDb, kFallbackShelfLimitDb);
        x[kShelves] = clampf (x[kShelves] + step[kShelves], kFallbackOverallMinDb, kFallbackOverallMaxDb);
    }

    x = best;
    const float ceiling = std::min (kUnityHeadroomDb, std::max (largestOf (targets), kLoudestTargetFloorDb));

    const PowerPolys polys = powerPolys (x);
    BandLevels upper;
    bandBoundsDb (polys, false, upper, nullptr);
    if (largestOf (upper) <= ceiling)
    {
        solution = x;
        if (worstMiss != nullptr)
            *worstMiss = worstHeardMiss (targets, x);
        return solvedWithFallback;
    }
    bandBoundsDb (polys, true, upper, nullptr);
    if (largestOf (upper) <= ceiling)
    {
        solution = x;
        if (worstMiss != nullptr)
            *worstMiss = worstHeardMiss (targets, x);
        return solvedWithFallback;
    }

    const float peak = largestPeakDb (x);
    if (peak > ceiling)
        x[kShelves] -= peak - ceiling;
    solution = x;
    if (worstMiss != nullptr)
        *worstMiss = worstHeardMiss (targets, x);
    return solvedWithFallback;
}

template <int Bands>
typename ShelfCascade<Bands>::BandLevels ShelfCascade<Bands>::ringLimitsDb (const BandGains& targets) noexcept
{
    const float loudest = std::max (largestOf (targets), kLoudestTargetFloorDb);
    BandLevels limit;
    for (int j = 0; j < Bands; ++j)
    {
        float nearest = targets[j];
        if (j > 0)
            nearest = std::max (nearest, targets[j - 1]);
        if (j + 1 < Bands)
            nearest = std::max (nearest, targets[j + 1]);
        limit[j] = std::max (nearest / kDecayOvershoot, loudest);
    }
    return limit;
}

template <int Bands>
bool ShelfCascade<Bands>::ringsTooLong (const BandGains& targets, const Solution& solution) const noexcept
{
    // A band is safe when its peak is below 0 dB and it decays at most 1.5
    // times longer than it or a neighbour asks: towards a longer neighbour a
    // band's response has to rise, as a shelf's does across its edge. Any
    // band may reach the loudest band's level.
    const auto limit = ringLimitsDb (targets);

    const auto allSafe = [&limit] (const BandLevels& levels)
    {
        for (int j = 0; j < Bands; ++j)
            if (! (levels[j] < 0.0 && levels[j] <= limit[j]))
                return false;
        return true;
    };
    const auto anyViolates = [&limit] (const BandLevels& levels)
    {
        for (int j = 0; j < Bands; ++j)
            if (levels[j] >= 0.0 || levels[j] > limit[j])
                return true;
        return false;
    };

    // Cheap to exact: coarse bounds, a level the response certainly reaches,
    // fine bounds, then the exact peaks.
    const PowerPolys polys = powerPolys (solution);
    BandLevels upper, lower;
    bandBoundsDb (polys, false, upper, &lower);
    if (allSafe (upper))
        return false;
    if (anyViolates (lower))
        return true;

    bandBoundsDb (polys, true, upper, nullptr);
    if (allSafe (upper))
        return false;

    BandLevels peaks;
    bandPeaksDb (solution, peaks);
    return anyViolates (peaks);
}

template <int Bands>
typename ShelfCascade<Bands>::PowerPolys ShelfCascade<Bands>::powerPolys (const Solution& solution) const noexcept
{
    PowerPolys polys;
    for (int e = 0; e < kShelves; ++e)
    {
        // The analysis must see the coefficients that would be applied.
        const Section c = shelfSection (e, solution[e]);
        const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
        auto& p = polys.shelves[e];
        p.n0 = (b0 + b1 + b2) * (b0 + b1 + b2);
        p.n1 = -2.0 * (b0 * b1 + 4.0 * b0 * b2 + b1 * b2);
        p.n2 = 4.0 * b0 * b2;
        p.d0 = (1.0 + a1 + a2) * (1.0 + a1 + a2);
        p.d1 = -2.0 * (a1 + 4.0 * a2 + a1 * a2);
        p.d2 = 4.0 * a2;
        p.turns = stationaryPoints (p, p.turn);
        p.sections = sectionsOf (e);
    }
    polys.overallDb = solution[kShelves];
    return polys;
}

template <int Bands>
double ShelfCascade<Bands>::upperPowerOver (const PowerPolys& polys, double sa, double sb) noexcept
{
    // Each factor is at least its shelf's value everywhere in the interval,
    // so the product bounds the cascade from above.
    double product = 1.0;
    for (const auto& shelf : polys.shelves)
        product *= shelfMaxOver (shelf, sa, sb);
    return product;
}

template <int Bands>
void ShelfCascade<Bands>::bandBoundsDb (const PowerPolys& polys, bool fine, BandLevels& upper,
                                        BandLevels* lower) const noexcept
{
    const double* probe = grid.data() + kDensePoints;
    for (int j = 0; j < Bands; ++j)
    {
        const double* band = probe + 4 * j;
        double bound = 0.0;
        if (fine)
        {
            for (int i = 0; i < 4; ++i)
                bound = std::max (bound, upperPowerOver (polys, band[i], band[i + 1]));
        }
        else
        {
            bound = upperPowerOver (polys, band[0], band[4]);
        }
        upper[j] = powerToDb (bound * kUpperMargin) + polys.overallDb;

        if (lower != nullptr)
        {
            // A level the response truly reaches inside the band.
            const double reached = std::max (exactPower (polys, band[0]), exactPower (polys, band[4]));
            (*lower)[j] = powerToDb (reached * kLowerMargin) + polys.overallDb;
        }
    }
}

template <int Bands>
int ShelfCascade<Bands>::bandOfS (double s) const noexcept
{
    int band = 0;
    for (int e = 0; e < kShelves; ++e)
        band += s > edgeSValue[e] ? 1 : 0;
    return band;
}

template <int Bands>
void ShelfCascade<Bands>::bandPeaksDb (const Solution& solution, BandLevels& peaks) const noexcept
{
    const PowerPolys polys = powerPolys (solution);
    std::array<double, Bands> largest {};
    const auto count = [&] (double s, double value)
    {
        auto& slot = largest[static_cast<size_t> (bandOfS (s))];
        slot = std::max (slot, value);
    };

    std::array<double, kGridPoints> dense;
    for (int k = 0; k < kGridPoints; ++k)
    {
        dense[k] = exactPower (polys, searchGrid[k]);
        count (searchGrid[k], dense[k]);
    }
    for (int e = 0; e < kShelves; ++e)
    {
        const double atEdge = exactPower (polys, edgeSValue[e]);
        largest[e] = std::max (largest[e], atEdge);
        largest[e + 1] = std::max (largest[e + 1], atEdge);
    }

    // Refine every interior local maximum of the search grid.
    for (int k = 1; k < kGridPoints - 1; ++k)
    {
        if (dense[k] < dense[k - 1] || dense[k] < dense[k + 1])
            continue;

        double a = searchGrid[k - 1], b = searchGrid[k + 1];
        double x1 = b - kGoldenRatio * (b - a), x2 = a + kGoldenRatio * (b - a);
        double f1 = exactPower (polys, x1), f2 = exactPower (polys, x2);
        for (int i = 0; i < kGoldenIterations; ++i)
        {
            if (f1 > f2)
            {
                b = x2;
                x2 = x1;
                f2 = f1;
                x1 = b - kGoldenRatio * (b - a);
                f1 = exactPower (polys, x1);
            }
            else
            {
                a = x1;
                x1 = x2;
                f1 = f2;
                x2 = a + kGoldenRatio * (b - a);
                f2 = exactPower (polys, x2);
            }
        }
        if (f1 > f2)
            count (x1, f1);
        else
            count (x2, f2);
    }

    for (int j = 0; j < Bands; ++j)
        peaks[j] = powerToDb (largest[j]) + polys.overallDb;
}

template <int Bands>
float ShelfCascade<Bands>::largestPeakDb (const Solution& solution) const noexcept
{
    BandLevels peaks;
    bandPeaksDb (solution, peaks);
    return static_cast<float> (largestOf (peaks));
}

template <int Bands>
double ShelfCascade<Bands>::wholeRangeBoundDb (const PowerPolys& polys) const noexcept
{
    return powerToDb (upperPowerOver (polys, 0.0, 2.0) * kUpperMargin) + polys.overallDb;
}

template <int Bands>
double ShelfCascade<Bands>::denseMaxDb (const PowerPolys& polys) const noexcept
{
    double largest = 0.0;
    for (int k = 0; k < kDensePoints; ++k)
        largest = std::max (largest, exactPower (polys, grid[k]));
    return powerToDb (largest) + polys.overallDb;
}

template <int Bands>
float ShelfCascade<Bands>::glideCutDb (const Solution& applied, const Solution& solved) const noexcept
{
    // A mixture of two safe solutions need not be safe. Settle the common
    // case cheaply; only a mixture that really overshoots pays for peaks.
    const PowerPolys polys = powerPolys (applied);
    if (wholeRangeBoundDb (polys) < 0.0)
        return 0.0f;

    const auto allBelowUnity = [] (const BandLevels& levels)
    {
        for (double level : levels)
            if (! (level < 0.0))
                return false;
        return true;
    };
    BandLevels upper;
    bandBoundsDb (polys, false, upper, nullptr);
    if (allBelowUnity (upper))
        return 0.0f;
    bandBoundsDb (polys, true, upper, nullptr);
    if (allBelowUnity (upper))
        return 0.0f;

    if (denseMaxDb (polys) < -0.5)
        return 0.0f;

    const float appliedPeak = largestPeakDb (applied);
    if (appliedPeak < 0.0f)
        return 0.0f;

    // Bring the mixture down to where the solved response will end up.
    return appliedPeak - std::min (kUnityHeadroomDb, largestPeakDb (solved));
}

template <int Bands>
float ShelfCascade<Bands>::boundOvershootDb (const Solution& solution) const noexcept
{
    return static_cast<float> (std::max (0.0, wholeRangeBoundDb (solution)));
}

template <int Bands>
double ShelfCascade<Bands>::wholeRangeBoundDb (const Solution& solution) const noexcept
{
    return wholeRangeBoundDb (powerPolys (solution));
}

template <int Bands>
void ShelfCascade<Bands>::invert (const Matrix& matrix, Matrix& inverse) noexcept
{
    // Gauss-Jordan on [A | I] with partial pivoting; a vanishing pivot zeroes
    // its row instead of dividing by zero, so a singular system gives a zero
    // step for that unknown.
    float work[Bands][2 * Bands];
    for (int r = 0; r < Bands; ++r)
        for (int c = 0; c < Bands; ++c)
        {
            work[r][c] = matrix[r][c];
            work[r][Bands + c] = r == c ? 1.0f : 0.0f;
        }

    for (int col = 0; col < Bands; ++col)
    {
        int pivotRow = col;
        for (int r = col + 1; r < Bands; ++r)
            if (std::abs (work[r][col]) > std::abs (work[pivotRow][col]))
                pivotRow = r;
        if (pivotRow != col)
            for (int c = 0; c < 2 * Bands; ++c)
                std::swap (work[col][c], work[pivotRow][c]);

        const float pivot = work[col][col];
        const float scale = std::abs (pivot) > 1e-12f ? 1.0f / pivot : 0.0f;
        for (int c = 0; c < 2 * Bands; ++c)
            work[col][c] *= scale;

        for (int r = 0; r < Bands; ++r)
        {
            const float factor = work[r][col];
            if (r == col || factor == 0.0f)
                continue;
            for (int c = 0; c < 2 * Bands; ++c)
                work[r][c] -= factor * work[col][c];
        }
    }

    for (int r = 0; r < Bands; ++r)
        for (int c = 0; c < Bands; ++c)
            inverse[r][c] = work[r][Bands + c];
}

template class ShelfCascade<6>;

} // namespace nimb::dsp
