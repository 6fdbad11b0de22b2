#pragma once

// Offline measurement of impulse responses: reverberation time per decay band,
// energy decay curves for plotting, and the normalised echo density over time.
// Pure standard C++, shared by the tests, the offline renderer and nimb-decay.
//
// Method, per band:
//  - band split: 8th-order Butterworth high-pass at the lower edge and
//    low-pass at the upper edge (band 0 low-pass only, band 5 high-pass only),
//    run forward and then backward, so zero phase and no causal ringing tail;
//  - noise floor: the iterative truncation point of Lundeby et al. (1995),
//    the energy of the fitted decay beyond it added back, and the estimated
//    noise power subtracted from every sample before it;
//  - Schroeder backward integration of the squared band signal;
//  - least-squares line on the energy decay curve from -5 to -35 dB (T30), or
//    -5 to -25 dB (T20) when the band's dynamic range is under 40 dB;
//    extrapolated to 60 dB. Under 30 dB the band is flagged as not reached,
//    and so is a band lying wholly above 0.45 times the sample rate.
// Checked on synthetic responses to within about 1 % (3 % where neighbouring
// bands decay up to four times faster or slower than each other).

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace nimb::analysis
{

constexpr int kNumDecayBands = 6;

// Crossovers between neighbouring decay bands in Hz: band 0 lies below the
// first edge, band 5 above the last.
constexpr std::array<double, kNumDecayBands - 1> kDecayBandEdgesHz { 150.0, 400.0, 1200.0, 3500.0, 8000.0 };

using BandTimes = std::array<double, kNumDecayBands>;

// The stretch of the energy decay curve a reverberation time was fitted to.
enum class DecayFit
{
    t30,       // -5 to -35 dB
    t20,       // -5 to -25 dB
    notReached // the band does not decay far enough above its noise for either range
};

// A curve sampled at a modest number of points, for plots.
struct TimeSeries
{
    std::vector<float> seconds;
    std::vector<float> values;
};

struct BandDecay
{
    DecayFit fit = DecayFit::notReached;

    // Extrapolated to 60 dB; NaN when fit is notReached.
    double rt60Seconds = std::numeric_limits<double>::quiet_NaN();

    // How far the energy decay curve falls, in positive dB, before the band's
    // noise floor (or the end of the file) cuts it off.
    double dynamicRangeDb = 0.0;

    // Where the backward integration starts, from the start of the input.
    double truncationSeconds = 0.0;

    // Energy decay curve in dB (0 dB = the band's total energy) against
    // seconds from the start of the input.
    TimeSeries decayCurve;
};

struct DecayAnalysisOptions
{
    std::size_t curvePoints = 400; // per energy decay curve
    double echoDensityWindowSeconds = 0.02;
    double echoDensityHopSeconds = 0.001;
};

struct DecayAnalysis
{
    double sampleRate = 0.0;
    double durationSeconds = 0.0;
    std::array<BandDecay, kNumDecayBands> bands;

    // Normalised echo density of the broadband input against the centre time
    // of each analysis window.
    TimeSeries echoDensity;
};

// Digital silence at the end of the input is ignored. Throws
// std::invalid_argument for an empty input, a sample rate that is not
// positive and finite, or a sample that is not finite.
DecayAnalysis analyseDecay (const float* impulseResponse, std::size_t numSamples, double sampleRate,
                            const DecayAnalysisOptions& options = {});
DecayAnalysis analyseDecay (const std::vector<float>& impulseResponse, double sampleRate,
                            const DecayAnalysisOptions& options = {});

// Abel & Huang (2006): in a Hann window of windowSeconds, the weighted fraction
// of samples whose magnitude exceeds the window's standard deviation, divided
// by erfc (1 / sqrt 2), the fraction expected of Gaussian noise. About 1 once
// a response sounds like noise, near 0 while it is still a few sparse echoes.
// Only windows lying wholly inside the input are evaluated.
TimeSeries measureEchoDensity (const float* signal, std::size_t numSamples, double sampleRate,
                               double windowSeconds = 0.02, double hopSeconds = 0.001);

// First time the echo density reaches threshold; nullopt if it never does.
std::optional<double> timeToEchoDensity (const TimeSeries& echoDensity, double threshold = 0.9);

// The frequencies where the engine's decay solver meets each band's target:
// the geometric means of the inner bands' edges, and 18.96 kHz at the top,
// pulled down to 0.47 times the sample rate at low rates.
constexpr std::array<double, kNumDecayBands> kDecayNodeHz { 63.291142, 244.94897, 692.82031, 2049.3901, 5291.5024, 18960.0 };
constexpr double kHighestNodeFraction = 0.47;
double decayNodeHz (int node, double sampleRate);

// Reverberation time at each solver node, measured the way the contour is
// promised: in a third of an octave around each node (a twelfth at the top
// node, where the response above and below it decays at other rates), with
// the band energies of several responses of one setting summed before the
// backward integration. Responses taken in different modulation states
// average out the scatter of a single one (about 10 % at 63 Hz).
struct NodeDecays
{
    double sampleRate = 0.0;
    int responses = 0;
    std::array<BandDecay, kNumDecayBands> nodes;
};

// How many blocks the given impulse of an ensemble waits after the response
// before it has had its time. Responses that follow back to back start
// a whole number of blocks apart, which at some lengths is close to a whole
// number of modulation periods: every impulse then meets the sines in the
// same phase, and a space with few low modes reads one draw of them instead
// of an ensemble (a Plate contour at 10.9 s read its 63 Hz band 13 % short
// from one start and 6 % short from another). A golden-ratio share of two
// seconds, longer than a period of the modulation at the default MOD RATE,
// spreads the phases.
long ensemblePauseBlocks (int impulse, double sampleRate, int blockSize);

// Throws std::invalid_argument for no responses or an invalid one (as analyseDecay).
NodeDecays analyseNodeDecays (const std::vector<std::vector<float>>& responses, double sampleRate,
                              std::size_t curvePoints = 400);

// How far a node's decay lies from its request, in percent of the request;
// nullopt where the node's decay was not reached.
std::optional<double> nodeErrorPercent (const NodeDecays& nodes, const BandTimes& requestedSeconds, int node);
// The node whose error has the largest magnitude; nullopt if any node was
// not reached.
std::optional<int> worstNode (const NodeDecays& nodes, const BandTimes& requestedSeconds);
// The node error of the largest magnitude, with its sign; nullopt if any node
// was not reached.
std::optional<double> worstNodeErrorPercent (const NodeDecays& nodes, const BandTimes& requestedSeconds);

// One line per node, like formatDecayTable.
std::string formatNodeTable (const NodeDecays& nodes, const std::optional<BandTimes>& requestedSeconds = std::nullopt);

// Human-readable frequency range of a band, e.g. "400 Hz - 1.2 kHz".
std::string decayBandLabel (int band);
std::string decayFitName (DecayFit fit);

// One line per band: measured reverberation time, the fit it came from and its
// dynamic range; with requested times also the requested time and the error
// in percent. Ends with the time the echo density reaches 0.9.
std::string formatDecayTable (const DecayAnalysis& analysis,
                              const std::optional<BandTimes>& requestedSeconds = std::nullopt);

struct DecayPlotOptions
{
    int width = 800;
    int height = 520;
    double floorDb = -80.0;
    bool showEchoDensity = true;
    std::string title = "Energy decay per band";
};

// A standalone SVG document: the six energy decay curves in dB against
// seconds with a legend, and optionally the echo density on a right-hand axis.
std::string decayPlotSvg (const DecayAnalysis& analysis, const DecayPlotOptions& options = {});

} // namespace nimb::analysis
