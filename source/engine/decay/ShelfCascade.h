#pragma once

#include "engine/primitives/Lanes8.h"
#include "engine/primitives/VectorClones.h"

#include <array>
#include <cmath>

namespace nimb::dsp
{

// Sets the loss of one recirculating path band by band: five second-order low
// shelves in series (one at each band edge) and a plain gain. The solver fits
// the six gains to the requested per-band loss and then proves, with upper
// bounds on the magnitude response, that nothing rings forever and no band
// decays much longer than asked before the owner may apply the result.
//
// Frequencies in the analysis are handled as s = 1 - cos(omega), 0 at DC and
// 2 at Nyquist; a biquad's squared magnitude is a ratio of quadratics in s,
// which makes exact interval maxima cheap.
template <int Bands>
class ShelfCascade
{
public:
    static_assert (Bands == 6, "the band edges and probe layout are laid out for six bands");

    static constexpr int kBands = Bands;
    static constexpr int kShelves = Bands - 1;
    // Sections per shelf, each with an equal share of its gain. A
    // second-order shelf's transition widens with its gain (its poles and
    // zeros sit at A^-1/2 and A^1/2 times its edge), so a large step spills
    // into the neighbouring nodes and steep contours are out of reach. With
    // `splitInnerShelves` the three inner shelves, between nodes at most 1.6
    // octaves apart, run as two sections of half the gain each: of random
    // contours of 0.5 to 2 times DECAY the fit (with slope-1 shelves) met
    // 98.8 % within 0.5 % instead of 94 %. The network's eight lanes pay 12 %
    // of the engine's time for it on AVX2 and about 1 % on AVX-512; the
    // plate's four, in direct form, would pay 15 %, and keep one section per
    // shelf.
    static constexpr int kMostSections = kShelves + (kShelves - 2); // the three inner shelves split
    static constexpr int kDensePoints = 96;
    static constexpr int kProbePoints = 4 * Bands + 1;
    static constexpr int kGridPoints = kDensePoints + kProbePoints;
    static constexpr int kHeardPoints = 9;

    // Five shelf gains in dB (shelf e at edge e) and the overall gain in dB.
    using Solution = std::array<float, Bands>;
    // Per-band gain in dB of one pass through the owner's loop.
    using BandGains = std::array<float, Bands>;
    // Per-band levels in dB from the double-precision analysis.
    using BandLevels = std::array<double, Bands>;
    using Matrix = std::array<std::array<float, Bands>, Bands>;

    enum SolveResult
    {
        solved = 0,             // every band, as heard, within kFitTolerance of its request, proven safe
        solvedWithFallback = 1, // proven safe only after the fallback
        notProven = 2,          // nothing to apply; try again later
        closestReachable = 3    // proven safe; the fit stalled short of some band (see the miss)
    };

    // How far a fit may leave a node's per-pass loss, relative to it: the
    // band's decay time moves by the same share.
    static constexpr float kFitTolerance = 0.005f;

    // Coefficients in double, as the loops run them: in single precision a
    // shelf near DC at a high rate could not take a gain of a few thousandths
    // of a dB (what a short loop loses per pass) without its response moving
    // in steps, and the fit stalled several percent short of such a request.
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    // Squared magnitude of each shelf from one of its sections' N(s) / D(s),
    // plus the overall gain.
    struct PowerPolys
    {
        struct Shelf
        {
            double n0 = 1.0, n1 = 0.0, n2 = 0.0;
            double d0 = 1.0, d1 = 0.0, d2 = 0.0;
            // Where the response turns inside (0, 2), found once per solution
            // because every interval bound asks for them.
            double turn[2] {};
            int turns = 0;
            int sections = 1; // 1 or 2 equal sections

            // The shelf's equal sections: a power of one. Its largest value
            // over an interval lies where the one section's does.
            double powerAt (double s) const noexcept
            {
                const double section = sectionPowerAt (s);
                return sections == 1 ? section : section * section;
            }

            double sectionPowerAt (double s) const noexcept
            {
                const double n = n0 + (n1 + n2 * s) * s;
                const double d = d0 + (d1 + d2 * s) * s;
                return (n > 0.0 ? n : 0.0) / (d > 1e-300 ? d : 1e-300);
            }
        };

        std::array<Shelf, kShelves> shelves {};
        float overallDb = 0.0f;
    };

    ShelfCascade() noexcept = default;

    void prepare (double sampleRate, bool splitInnerShelves = true) noexcept;
    // How many sections the cascade runs, the first sectionCount() of section().
    int sectionCount() const noexcept { return sections_; }

    void applySolution (const Solution& solution) noexcept;

    float processSample (float x) noexcept
    {
        for (int i = 0; i < sections_; ++i)
        {
            const Section& c = sections[i];
            const double y = c.b0 * x + z1[i];
            z1[i] = c.b1 * x - c.a1 * y + z2[i];
            z2[i] = c.b2 * x - c.a2 * y;
            x = static_cast<float> (y);
        }
        return x * overallGain;
    }

    void clear() noexcept;
    bool stateIsFinite() const noexcept;

    // `worstMiss`, when given, receives the largest relative miss of a band's
    // loss as heard (about the relative error of its decay time) of the
    // solution.
    SolveResult solveDb (const BandGains& targets, Solution& solution, bool urgent,
                         float* worstMiss = nullptr) const noexcept;
    // The largest relative miss of a band's loss as heard (see heardLossDb).
    float worstHeardMiss (const BandGains& targets, const Solution& solution) const noexcept;
    float glideCutDb (const Solution& applied, const Solution& solved) const noexcept;
    bool ringsTooLong (const BandGains& targets, const Solution& solution) const noexcept;
    // How far (dB, 0 or positive) a cheap bound over the whole range puts the
    // solution above unity; lowering the overall gain by it proves the
    // solution safe without the peak search.
    float boundOvershootDb (const Solution& solution) const noexcept;
    // Guaranteed upper bound (dB) of the whole response, DC to Nyquist.
    double wholeRangeBoundDb (const Solution& solution) const noexcept;

    PowerPolys powerPolys (const Solution& solution) const noexcept;
    // `lower` may be null.
    void bandBoundsDb (const PowerPolys& polys, bool fine, BandLevels& upper, BandLevels* lower) const noexcept;
    void bandPeaksDb (const Solution& solution, BandLevels& peaks) const noexcept;
    static void invert (const Matrix& matrix, Matrix& inverse) noexcept;
    // The loss per pass (dB) that band j's modes decay with as the band is
    // heard: a third of an octave around its node, its filter's skirts
    // included. Where the response slopes across the band its slowest modes
    // take over the band's decay, and the band loses less than at its node.
    double heardLossDb (const PowerPolys& polys, int band) const noexcept;

    // Guaranteed upper bound (linear power, without the overall gain) of the
    // cascade on [sa, sb]: the product of each shelf's exact maximum there.
    static double upperPowerOver (const PowerPolys& polys, double sa, double sb) noexcept;

    const Section& section (int index) const noexcept { return sections[index]; }
    float overallLinearGain() const noexcept { return overallGain; }
    double sampleRate() const noexcept { return rate; }
    // Evaluation grid: dense points 0 to 95 (DC to Nyquist), then the probe points.
    double gridS (int index) const noexcept { return grid[index]; }
    double probeS (int index) const noexcept { return grid[kDensePoints + index]; }
    double edgeS (int edge) const noexcept { return edgeSValue[edge]; }
    // Angular frequency (radians per sample) where band j's target is met.
    double nodeOmegaOf (int band) const noexcept { return nodeOmega[band]; }

private:
    Section shelfSection (int edge, float gainDb) const noexcept;
    float sectionResponseDb (const Section& section, int node) const noexcept;
    void residualsDb (const BandGains& targets, const Solution& x, std::array<float, Bands>& residuals) const noexcept;
    void jacobianAt (const Solution& x, Matrix& jacobian) const noexcept;
    // Solves the damped normal equations of a (weighted) Jacobian for a
    // clamped step; the damping adds to the diagonal and scales with it.
    static void dampedStep (const Matrix& jacobian, const std::array<float, Bands>& residuals, float addedDamping,
                            float scaledDamping, std::array<float, Bands>& step) noexcept;
    void gaussNewtonStep (const Solution& x, const std::array<float, Bands>& residuals,
                          std::array<float, Bands>& step) const noexcept;
    // A Levenberg-Marquardt step with each node's residual weighted and the
    // damping `lambda` scaled by the normal matrix's diagonal.
    void weightedStep (const Solution& x, const std::array<float, Bands>& residuals,
                       const std::array<float, Bands>& weights, float lambda,
                       std::array<float, Bands>& step) const noexcept;
    float fitRelative (const BandGains& targets, Solution& x) const noexcept;
    // Fits each band's loss as the band is heard, not only at its node;
    // returns the worst heard miss.
    float fitAsHeard (const BandGains& targets, Solution& x) const noexcept;
    void prepareHeardBands() noexcept;
    bool tryEasedRequests (const BandGains& targets, const Solution& fitted, Solution& x) const noexcept;
    // The level each band's response may reach before it counts as ringing too long.
    static BandLevels ringLimitsDb (const BandGains& targets) noexcept;
    static Solution naturalStart (const BandGains& targets) noexcept;
    float largestPeakDb (const Solution& solution) const noexcept;
    double wholeRangeBoundDb (const PowerPolys& polys) const noexcept;
    double denseMaxDb (const PowerPolys& polys) const noexcept;
    int bandOfS (double s) const noexcept;

    int sectionsOf (int shelf) const noexcept { return shelfSections[static_cast<size_t> (shelf)]; }
    int sectionsBefore (int shelf) const noexcept;

    std::array<int, kShelves> shelfSections { 1, 1, 1, 1, 1 };
    int sections_ = kShelves;
    std::array<Section, kMostSections> sections {};
    std::array<double, kMostSections> z1 {}, z2 {};
    std::array<double, kShelves> edgeCos {}, edgeSin {};
    float overallGain = 1.0f;

    std::array<float, Bands> nodeOmega {}, nodeCos {}, nodeSin {}, nodeCos2 {}, nodeSin2 {};
    std::array<double, kShelves> edgeOmega {}, edgeSValue {};
    std::array<double, Bands> nodeSValue {};
    // Where each band's heard decay is sampled, and each point's share of the band.
    std::array<std::array<double, kHeardPoints>, Bands> heardS {}, heardShare {};
    std::array<double, kGridPoints> grid {};
    // The same points in ascending order, for the peak search.
    std::array<double, kGridPoints> searchGrid {};
    double rate = 48000.0;
};

extern template class ShelfCascade<6>;

// Several cascades side by side, one lane per recirculating line, with the
// coefficients and state laid out per section across lanes so the per-sample
// filtering of all lines runs as one vectorisable loop per section. The
// coefficients are copied from a solved ShelfCascade when they change.
//
// The sections run in double. A shelf at a low band edge has its poles close
// to z = 1 (ever closer at higher rates); the rounding of float state there
// is amplified by about 1 / omega^2 at low frequencies and, in a loop whose
// upper bands ring longer than its low one, becomes a floor of noise 50 dB
// under them at 192 kHz that the low band's decay runs into. The
// coefficients stay the float values the solver proved safe, so every bound
// holds exactly.
//
// The network's eight lanes run the sections in transposed direct form II.
// The plate's four run them in direct form I, whose state is the signal
// itself (the last two samples into the cascade and out of each section), so
// new coefficients act at once on the true past: the transposed form keeps
// partial sums made with the old ones, and the transient each swap leaves
// reached the plate's taps, which read its lines right after the losses, at
// twice the steady signal's largest step at 192 kHz. The network's outputs
// stayed clean, and direct form I cost its eight lanes 8 % more per frame.
template <int Lanes>
struct ShelfLanes
{
    static constexpr int kSections = ShelfCascade<6>::kMostSections;
    // The sections the bank's cascades run (they share one layout).
    int running = ShelfCascade<6>::kShelves;

    double b0[kSections][Lanes] {}, b1[kSections][Lanes] {}, b2[kSections][Lanes] {};
    double a1[kSections][Lanes] {}, a2[kSections][Lanes] {};
    // The state one and two samples back. Eight lanes: the transposed form's
    // two partial sums of each section. Four lanes: row 0 holds the cascade's
    // last two inputs, row i + 1 the last two outputs of section i.
    static constexpr int kStateRows = Lanes == 8 ? kSections : kSections + 1;
    double z1[kStateRows][Lanes] {}, z2[kStateRows][Lanes] {};
    float gain[Lanes] {};
    float gainTarget[Lanes] {};
    float gainGlide = 1.0f;
    // Sections solved but not yet running, and the largest gain they are
    // proven safe with.
    double nextB0[kSections][Lanes] {}, nextB1[kSections][Lanes] {}, nextB2[kSections][Lanes] {};
    double nextA1[kSections][Lanes] {}, nextA2[kSections][Lanes] {};
    float nextSafeGain[Lanes] {};
    bool waiting[Lanes] {};
    // The eight-lane form's numerators divided by their b0, and the product
    // of the b0s, applied after the sections.
    double n1[kSections][Lanes] {}, n2[kSections][Lanes] {};
    double leadingGain[Lanes] {};

    ShelfLanes() noexcept
    {
        for (int k = 0; k < Lanes; ++k)
        {
            for (int i = 0; i < kSections; ++i)
                b0[i][k] = 1.0f;
            leadingGain[k] = 1.0;
            gain[k] = gainTarget[k] = 1.0f;
        }
    }

    // Per-sample smoothing of the overall gains, so a block-rate loss change
    // does not step the signal. 1 jumps at once.
    void setGainGlide (float coefficient) noexcept { gainGlide = coefficient; }

    // `safeGain` is the largest overall gain proven safe with the new
    // sections. Where the gain is gliding from above it, the new sections wait
    // and the gain glides down under the running ones (less gain is always
    // safe with them) until startWaitingSections finds it there; every gain
    // the glide passes through thus lies between two safe ones. Cutting the
    // gain at once instead stepped every line's signal on each solve that
    // raised a band's loss.
    void load (int lane, const ShelfCascade<6>& cascade, float safeGain) noexcept
    {
        running = cascade.sectionCount();
        for (int i = 0; i < kSections; ++i)
        {
            const auto& c = cascade.section (i);
            nextB0[i][lane] = c.b0;
            nextB1[i][lane] = c.b1;
            nextB2[i][lane] = c.b2;
            nextA1[i][lane] = c.a1;
            nextA2[i][lane] = c.a2;
        }
        gainTarget[lane] = cascade.overallLinearGain();
        nextSafeGain[lane] = std::max (safeGain, gainTarget[lane]);
        waiting[lane] = true;
        startWaitingSections (lane);
    }

    // Once per control step: the waiting sections whose gain has come down
    // to what they are safe with start to run.
    void startWaitingSections() noexcept
    {
        for (int k = 0; k < Lanes; ++k)
            startWaitingSections (k);
    }

    NIMB_INLINE_IN_CLONES lanes::F8 process (lanes::F8 x) noexcept
    {
        static_assert (Lanes == 8, "eight-lane processing needs eight lanes");
        // Each section's b0 is taken out and applied once after the last:
        // the sections run one after another within the sample, and an add
        // alone from each input to its output halves the chain's latency.
        // The count is a constant in each branch: a loop over a count read
        // from the object is neither unrolled nor kept in registers, and cost
        // the network twice its time.
        lanes::D8 v = lanes::toDouble (x);
        v = running == kSections ? runSections<kSections> (v) : runSections<ShelfCascade<6>::kShelves> (v);
        x = lanes::toFloat (v * lanes::load (leadingGain));
        lanes::F8 g = lanes::load (gain);
        g += (lanes::load (gainTarget) - g) * gainGlide;
        lanes::store (gain, g);
        return x * g;
    }

    template <int Count>
    NIMB_INLINE_IN_CLONES lanes::D4 runDirectSections (lanes::D4 v) noexcept
    {
        using lanes::D4;
        using lanes::loadLanes;
        D4 v1 = loadLanes<D4> (z1[0]), v2 = loadLanes<D4> (z2[0]);
        lanes::store (z1[0], v);
        lanes::store (z2[0], v1);
        for (int i = 0; i < Count; ++i)
        {
            const D4 y1 = loadLanes<D4> (z1[i + 1]), y2 = loadLanes<D4> (z2[i + 1]);
            const D4 y = loadLanes<D4> (b0[i]) * v + loadLanes<D4> (b1[i]) * v1 + loadLanes<D4> (b2[i]) * v2
                       - loadLanes<D4> (a1[i]) * y1 - loadLanes<D4> (a2[i]) * y2;
            lanes::store (z1[i + 1], y);
            lanes::store (z2[i + 1], y1);
            v = y;
            v1 = y1;
            v2 = y2;
        }
        return v;
    }

    template <int Count>
    NIMB_INLINE_IN_CLONES lanes::D8 runSections (lanes::D8 v) noexcept
    {
        for (int i = 0; i < Count; ++i)
        {
            const lanes::D8 s1 = lanes::load (z1[i]);
            const lanes::D8 s2 = lanes::load (z2[i]);
            const lanes::D8 y = v + s1;
            lanes::store (z1[i], lanes::load (n1[i]) * v - lanes::load (a1[i]) * y + s2);
            lanes::store (z2[i], lanes::load (n2[i]) * v - lanes::load (a2[i]) * y);
            v = y;
        }
        return v;
    }

    NIMB_INLINE_IN_CLONES void process (float (&x)[Lanes]) noexcept
    {
        static_assert (Lanes == 4, "four-lane processing needs four lanes");
        using lanes::D4;
        using lanes::loadLanes;
        D4 v { x[0], x[1], x[2], x[3] };
        v = running == kSections ? runDirectSections<kSections> (v) : runDirectSections<ShelfCascade<6>::kShelves> (v);
        for (int k = 0; k < Lanes; ++k)
            x[k] = static_cast<float> (v[k]);
        for (int k = 0; k < Lanes; ++k)
        {
            gain[k] += (gainTarget[k] - gain[k]) * gainGlide;
            x[k] *= gain[k];
        }
    }

    // A cleared cascade has no signal to step: waiting sections and gains
    // take their values at once.
    void clear() noexcept
    {
        for (int i = 0; i < kStateRows; ++i)
            for (int k = 0; k < Lanes; ++k)
                z1[i][k] = z2[i][k] = 0.0;
        for (int k = 0; k < Lanes; ++k)
        {
            if (waiting[k])
                gain[k] = std::min (gain[k], nextSafeGain[k]);
            startWaitingSections (k);
        }
    }

    // States decaying towards zero after the input stops would otherwise end
    // up as denormals; called once per block.
    void flushTinyState() noexcept
    {
        for (int i = 0; i < kStateRows; ++i)
            for (int k = 0; k < Lanes; ++k)
            {
                z1[i][k] = std::abs (z1[i][k]) < 1e-20 ? 0.0 : z1[i][k];
                z2[i][k] = std::abs (z2[i][k]) < 1e-20 ? 0.0 : z2[i][k];
            }
    }

    bool stateIsFinite() const noexcept
    {
        for (int i = 0; i < kStateRows; ++i)
            for (int k = 0; k < Lanes; ++k)
                if (! std::isfinite (z1[i][k]) || ! std::isfinite (z2[i][k]))
                    return false;
        return true;
    }

private:
    // A float one-pole glide never reaches its target: once the remaining
    // distance times the coefficient is under half a unit in the last place,
    // the step rounds away and the gain stays a few units above (about 1e-5
    // of it at 192 kHz). Sections waiting for it to come down would then
    // wait forever, and the line would keep its old contour at the new
    // overall gain. Within 1e-4 (under a thousandth of a dB) it lands.
    void landGainGlide (int lane) noexcept
    {
        constexpr float kLanding = 1.0e-4f;
        if (std::abs (gain[lane] - gainTarget[lane]) <= kLanding * std::abs (gainTarget[lane]))
            gain[lane] = gainTarget[lane];
    }

    void startWaitingSections (int lane) noexcept
    {
        landGainGlide (lane);
        if (! waiting[lane] || gain[lane] > nextSafeGain[lane])
            return;
        waiting[lane] = false;
        double leading = 1.0;
        for (int i = 0; i < kSections; ++i)
        {
            b0[i][lane] = nextB0[i][lane];
            b1[i][lane] = nextB1[i][lane];
            b2[i][lane] = nextB2[i][lane];
            a1[i][lane] = nextA1[i][lane];
            a2[i][lane] = nextA2[i][lane];
            // A low shelf's b0 lies between its two plateaus' gains, never at 0.
            n1[i][lane] = b1[i][lane] / b0[i][lane];
            n2[i][lane] = b2[i][lane] / b0[i][lane];
            leading *= b0[i][lane];
        }
        leadingGain[lane] = leading;
    }
};

} // namespace nimb::dsp

