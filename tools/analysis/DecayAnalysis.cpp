#include "DecayAnalysis.h"

#include "engine/primitives/ButterworthPairs.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iterator>
#include <locale>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace nimb::analysis
{
namespace
{

constexpr double kPi = 3.14159265358979323846;

//==============================================================================
// Band filters. Each band is an 8th-order Butterworth high-pass at its lower
// edge and an 8th-order Butterworth low-pass at its upper edge, run forward
// and then backward over the whole response. The two passes cancel each
// other's phase, so the filter smears energy symmetrically around each
// arrival instead of adding a causal ringing tail that would lengthen short
// decays.

struct Biquad
{
    double b0, b1, b2, a1, a2;
};

// Steep enough that a band decaying three times faster than its neighbour is
// not masked by the neighbour's leakage; the ringing of even the 150 Hz
// sections is short beside decays down to about 0.1 s.
constexpr int kButterworthOrder = 8;

// A crossover this close to Nyquist is distorted by the bilinear transform;
// a band whose lower edge lies above it has nothing left to measure.
constexpr double kHighestEdgeFraction = 0.45;

enum class FilterType
{
    lowPass,
    highPass
};

void appendButterworth (std::vector<Biquad>& sections, FilterType type, double cutoffHz, double sampleRate)
{
    for (int k = 0; k < kButterworthOrder / 2; ++k)
    {
        const auto pair = nimb::dsp::butterworthPair (kButterworthOrder, k, cutoffHz, sampleRate, type == FilterType::lowPass);
        sections.push_back ({ pair.b0, pair.b1, pair.b2, pair.a1, pair.a2 });
    }
}

std::optional<std::vector<Biquad>> bandFilter (int band, double sampleRate)
{
    const double highestEdge = kHighestEdgeFraction * sampleRate;
    std::vector<Biquad> sections;

    if (band > 0)
    {
        const double lowerEdge = kDecayBandEdgesHz[static_cast<std::size_t> (band - 1)];
        if (lowerEdge >= highestEdge)
            return std::nullopt;
        appendButterworth (sections, FilterType::highPass, lowerEdge, sampleRate);
    }

    if (band < kNumDecayBands - 1)
    {
        const double upperEdge = kDecayBandEdgesHz[static_cast<std::size_t> (band)];
        if (upperEdge < highestEdge)
            appendButterworth (sections, FilterType::lowPass, upperEdge, sampleRate);
    }

    return sections;
}

void filterInPlace (std::vector<double>& signal, const std::vector<Biquad>& sections)
{
    // Long stretches of silence would otherwise let the state decay into
    // subnormal numbers, which are very slow on most processors.
    constexpr double tiny = 1e-200;

    for (const auto& s : sections)
    {
        double z1 = 0.0, z2 = 0.0;

        for (auto& x : signal)
        {
            const double y = s.b0 * x + z1;
            z1 = s.b1 * x - s.a1 * y + z2;
            z2 = s.b2 * x - s.a2 * y;
            if (std::abs (z1) < tiny) z1 = 0.0;
            if (std::abs (z2) < tiny) z2 = 0.0;
            x = y;
        }
    }
}

std::vector<double> zeroPhaseFiltered (std::vector<double> signal, const std::vector<Biquad>& sections)
{
    filterInPlace (signal, sections);
    std::reverse (signal.begin(), signal.end());
    filterInPlace (signal, sections);
    std::reverse (signal.begin(), signal.end());
    return signal;
}

//==============================================================================
// Straight lines fitted by least squares. Running means keep the sums well
// conditioned over hundreds of thousands of points.

struct Line
{
    double interceptDb = 0.0;
    double slopeDbPerSample = 0.0;

    double at (double sample) const { return interceptDb + slopeDbPerSample * sample; }
    double sampleWhereLevelIs (double levelDb) const { return (levelDb - interceptDb) / slopeDbPerSample; }
};

class LineFitter
{
public:
    void add (double x, double y)
    {
        ++count;
        const double dx = x - meanX;
        meanX += dx / count;
        meanY += (y - meanY) / count;
        sumXX += dx * (x - meanX);
        sumXY += dx * (y - meanY);
    }

    std::optional<Line> line() const
    {
        if (count < 2 || sumXX <= 0.0)
            return std::nullopt;
        const double slope = sumXY / sumXX;
        return Line { meanY - slope * meanX, slope };
    }

private:
    double count = 0.0, meanX = 0.0, meanY = 0.0, sumXX = 0.0, sumXY = 0.0;
};

std::optional<Line> decayingLine (const LineFitter& fitter)
{
    auto line = fitter.line();
    if (line && line->slopeDbPerSample < 0.0)
        return line;
    return std::nullopt;
}

//==============================================================================
// Noise floor handling after Lundeby et al. (1995): iteratively find where the
// band's decay meets its noise floor, integrate backwards only from there, and
// add the energy the fitted decay would have had beyond that point. This
// removes the downward bend of a response that stops before it has decayed
// away and most of the upward bend a noise floor causes. The noise also adds
// its energy to every sample before the crossing, which would still lengthen
// the late part of the fit by several percent at 45 dB of dynamic range, so
// the estimated noise power is subtracted from each sample as well.

double decibels (double energy)
{
    return 10.0 * std::log10 (std::max (energy, 1e-300));
}

double meanEnergy (const std::vector<double>& energy, std::size_t from, std::size_t to)
{
    return std::accumulate (energy.begin() + static_cast<std::ptrdiff_t> (from),
                            energy.begin() + static_cast<std::ptrdiff_t> (to), 0.0)
         / static_cast<double> (to - from);
}

struct Block
{
    double centreSample;
    double levelDb;
};

std::vector<Block> blockLevels (const std::vector<double>& energy, std::size_t from, std::size_t blockLength)
{
    std::vector<Block> blocks;
    for (auto start = from; start + blockLength <= energy.size(); start += blockLength)
        blocks.push_back ({ static_cast<double> (start) + 0.5 * static_cast<double> (blockLength - 1),
                            decibels (meanEnergy (energy, start, start + blockLength)) });
    return blocks;
}

// Fits the run of blocks that starts at the first block at or below upperDb
// and ends before the first later block below lowerDb.
std::optional<Line> fitBlocks (const std::vector<Block>& blocks, double upperDb, double lowerDb)
{
    const auto first = std::find_if (blocks.begin(), blocks.end(), [&] (const Block& b) { return b.levelDb <= upperDb; });
    const auto last = std::find_if (first, blocks.end(), [&] (const Block& b) { return b.levelDb < lowerDb; });

    LineFitter fitter;
    std::for_each (first, last, [&] (const Block& b) { fitter.add (b.centreSample, b.levelDb); });
    return decayingLine (fitter);
}

struct NoiseCrossing
{
    std::size_t sample;   // the backward integration starts here
    double tailEnergy;    // energy the fitted decay would have beyond it
    double noiseEnergy;   // mean noise power per sample
};

std::optional<NoiseCrossing> findNoiseCrossing (const std::vector<double>& energy, std::size_t peak, double sampleRate)
{
    constexpr int maxIterations = 5;
    constexpr double blocksPer10Db = 5.0;
    constexpr double noiseMarginDb = 5.0;  // the late decay is fitted from this far above the noise...
    constexpr double lateRangeDb = 20.0;   // ...over this range

    const auto end = energy.size();
    const auto span = end - peak;
    const auto lastTenth = end - std::max<std::size_t> (span / 10, 1);
    const auto initialBlock = std::max<std::size_t> (1, static_cast<std::size_t> (std::lround (0.01 * sampleRate)));
    if (span < 4 * initialBlock)
        return std::nullopt;

    // First guess: the noise is whatever the last tenth holds; the decay runs
    // from the peak down to 10 dB above it.
    double noiseDb = decibels (meanEnergy (energy, lastTenth, end));
    auto line = fitBlocks (blockLevels (energy, peak, initialBlock), std::numeric_limits<double>::infinity(), noiseDb + 10.0);
    if (! line)
        return std::nullopt;

    const auto clampToResponse = [&] (double sample) {
        return std::clamp (sample, static_cast<double> (peak + 1), static_cast<double> (end));
    };
    double crossing = clampToResponse (line->sampleWhereLevelIs (noiseDb));

    // The noise is measured from 5 dB of decay past the crossing, but always
    // over at least the last tenth.
    const auto noiseRegionStart = [&] (double samplesPer10Db) {
        return static_cast<std::size_t> (std::min (crossing + 0.5 * samplesPer10Db, static_cast<double> (lastTenth)));
    };

    for (int iteration = 0; iteration < maxIterations; ++iteration)
    {
        const double samplesPer10Db = -10.0 / line->slopeDbPerSample;
        const auto blockLength = static_cast<std::size_t> (
            std::clamp (std::round (samplesPer10Db / blocksPer10Db), 1.0, static_cast<double> (std::max<std::size_t> (1, span / 10))));

        const auto noiseStart = noiseRegionStart (samplesPer10Db);
        noiseDb = decibels (meanEnergy (energy, noiseStart, end));

        const auto blocks = blockLevels (energy, peak, blockLength);
        auto late = fitBlocks (blocks, noiseDb + noiseMarginDb + lateRangeDb, noiseDb + noiseMarginDb);
        if (! late) // too little decay above the noise for the full late range
            late = fitBlocks (blocks, std::numeric_limits<double>::infinity(), noiseDb + noiseMarginDb);
        if (! late)
            break;

        line = late;
        const double previous = crossing;
        crossing = clampToResponse (line->sampleWhereLevelIs (noiseDb));
        if (std::abs (crossing - previous) < static_cast<double> (blockLength))
            break;
    }

    const auto sample = static_cast<std::size_t> (crossing);
    const auto modelEnergy = [&] (std::size_t n) { return std::pow (10.0, line->at (static_cast<double> (n)) / 10.0); };
    const double tail = modelEnergy (sample) / (1.0 - std::pow (10.0, line->slopeDbPerSample / 10.0));

    // The noise is what the decay does not explain after the crossing. When a
    // response ends before reaching any noise, that region is decay alone and
    // the estimate comes out near zero.
    const auto noiseStart = noiseRegionStart (-10.0 / line->slopeDbPerSample);
    double modelMean = 0.0;
    for (auto n = noiseStart; n < end; ++n)
        modelMean += modelEnergy (n);
    modelMean /= static_cast<double> (end - noiseStart);
    const double noise = std::max (0.0, meanEnergy (energy, noiseStart, end) - modelMean);

    return NoiseCrossing { sample, tail, noise };
}

//==============================================================================
// Energy decay curves and the reverberation time fitted to them.

// Schroeder backward integral of energy[0, end) less the noise power, plus
// the energy beyond end, in dB relative to the total. Where the subtraction
// makes the running sum dip, the curve holds its level so it never rises.
std::vector<double> energyDecayCurveDb (const std::vector<double>& energy, std::size_t end,
                                        double energyBeyondEnd, double noiseEnergy)
{
    std::vector<double> curve (end);
    double sum = energyBeyondEnd, held = energyBeyondEnd;
    for (auto n = end; n-- > 0;)
    {
        sum += energy[n] - noiseEnergy;
        held = std::max (held, sum);
        curve[n] = held;
    }

    const double total = held;
    for (auto& value : curve)
        value = decibels (value / total);
    return curve;
}

std::optional<double> reverberationTime (const std::vector<double>& curveDb, double fromDb, double toDb, double sampleRate)
{
    // The curve never rises, so the range is the samples between the first
    // crossings of the two levels.
    const auto first = std::find_if (curveDb.begin(), curveDb.end(), [&] (double db) { return db <= fromDb; });
    const auto last = std::find_if (first, curveDb.end(), [&] (double db) { return db <= toDb; });
    if (last == curveDb.end())
        return std::nullopt;

    LineFitter fitter;
    for (auto it = first; it != last; ++it)
        fitter.add (static_cast<double> (it - curveDb.begin()), *it);

    const auto line = decayingLine (fitter);
    if (! line)
        return std::nullopt;
    return -60.0 / line->slopeDbPerSample / sampleRate;
}

// The fitted range must end this far above where the measured curve was cut
// off, so the modelled tail added at the cut barely enters the fit.
constexpr double kFitHeadroomDb = 5.0;

struct FitRange
{
    DecayFit fit;
    double fromDb, toDb;
};

constexpr std::array<FitRange, 2> kFitRanges { { { DecayFit::t30, -5.0, -35.0 }, { DecayFit::t20, -5.0, -25.0 } } };

TimeSeries decimated (const std::vector<double>& curveDb, std::size_t firstSample, double sampleRate, std::size_t maxPoints)
{
    TimeSeries series;
    if (curveDb.empty() || maxPoints == 0)
        return series;

    const auto first = std::min (firstSample, curveDb.size() - 1);
    const auto length = curveDb.size() - first;
    const auto points = std::min (maxPoints, length);
    const double step = points > 1 ? static_cast<double> (length - 1) / static_cast<double> (points - 1) : 0.0;

    for (std::size_t i = 0; i < points; ++i)
    {
        const auto n = first + static_cast<std::size_t> (std::lround (step * static_cast<double> (i)));
        series.seconds.push_back (static_cast<float> ((static_cast<double> (n) - static_cast<double> (firstSample)) / sampleRate));
        series.values.push_back (static_cast<float> (curveDb[n]));
    }
    return series;
}

// The squared band signal of `padded`, which holds the response with
// `leadIn` zeros before it (room for the backward pass to ring) and enough
// zeros after it for the forward pass; trimmed to leadIn + numSamples.
std::vector<double> bandEnergy (const std::vector<double>& padded, std::size_t leadIn, std::size_t numSamples,
                                const std::vector<Biquad>& sections)
{
    auto energy = zeroPhaseFiltered (padded, sections);
    energy.resize (leadIn + numSamples);
    for (auto& x : energy)
        x *= x;
    return energy;
}

BandDecay decayOfEnergy (const std::vector<double>& energy, std::size_t leadIn, double sampleRate, std::size_t curvePoints)
{
    BandDecay result;
    const auto peak = static_cast<std::size_t> (std::max_element (energy.begin(), energy.end()) - energy.begin());
    if (energy.empty() || energy[peak] <= 0.0)
        return result;

    const auto crossing = findNoiseCrossing (energy, peak, sampleRate);
    const auto end = crossing ? crossing->sample : energy.size();
    const auto curveDb = crossing ? energyDecayCurveDb (energy, end, crossing->tailEnergy, crossing->noiseEnergy)
                                  : energyDecayCurveDb (energy, end, 0.0, 0.0);

    result.truncationSeconds = (static_cast<double> (end) - static_cast<double> (leadIn)) / sampleRate;
    result.decayCurve = decimated (curveDb, leadIn, sampleRate, curvePoints);
    if (! crossing)
        return result;

    result.dynamicRangeDb = -curveDb.back();
    for (const auto& range : kFitRanges)
    {
        if (result.dynamicRangeDb < -range.toDb + kFitHeadroomDb)
            continue;
        if (const auto rt = reverberationTime (curveDb, range.fromDb, range.toDb, sampleRate))
        {
            result.fit = range.fit;
            result.rt60Seconds = *rt;
            break;
        }
    }
    return result;
}

BandDecay measureBand (const std::vector<double>& padded, std::size_t leadIn, std::size_t numSamples,
                       int band, double sampleRate, std::size_t curvePoints)
{
    const auto sections = bandFilter (band, sampleRate);
    if (! sections)
        return {};
    return decayOfEnergy (bandEnergy (padded, leadIn, numSamples, *sections), leadIn, sampleRate, curvePoints);
}

// A node's band: the Butterworth high-pass and low-pass at its edges.
std::vector<Biquad> nodeFilter (int node, double sampleRate)
{
    const double centre = decayNodeHz (node, sampleRate);
    const double halfWidth = std::exp2 (node == kNumDecayBands - 1 ? 1.0 / 24.0 : 1.0 / 6.0);
    std::vector<Biquad> sections;
    appendButterworth (sections, FilterType::highPass, centre / halfWidth, sampleRate);
    appendButterworth (sections, FilterType::lowPass, std::min (centre * halfWidth, 0.499 * sampleRate), sampleRate);
    return sections;
}

// The sounding part of a response, without digital silence padded onto its end.
std::size_t soundingLength (const float* signal, std::size_t numSamples)
{
    const auto* const lastSound = std::find_if (std::make_reverse_iterator (signal + numSamples),
                                                std::make_reverse_iterator (signal),
                                                [] (float x) { return x != 0.0f; }).base();
    return std::max<std::size_t> (1, static_cast<std::size_t> (lastSound - signal));
}

//==============================================================================
// Text helpers that do not depend on the global locale.

std::string fixed (double value, int decimals)
{
    // A value that rounds to zero prints without a minus sign.
    if (std::abs (value) < 0.5 * std::pow (10.0, -decimals))
        value = 0.0;

    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << std::fixed << std::setprecision (decimals) << value;
    return out.str();
}

std::string frequencyLabel (double hz)
{
    if (hz < 1000.0)
        return fixed (hz, 0) + " Hz";
    const double khz = hz / 1000.0;
    return fixed (khz, std::abs (khz - std::round (khz)) < 1e-9 ? 0 : 1) + " kHz";
}

std::string escapedXml (const std::string& text)
{
    std::string escaped;
    for (const char c : text)
    {
        switch (c)
        {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c; break;
        }
    }
    return escaped;
}

void validateSignal (const float* signal, std::size_t numSamples, double sampleRate)
{
    if (signal == nullptr || numSamples == 0)
        throw std::invalid_argument ("the impulse response is empty");
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        throw std::invalid_argument ("the sample rate must be positive");
    if (! std::all_of (signal, signal + numSamples, [] (float x) { return std::isfinite (x); }))
        throw std::invalid_argument ("the impulse response contains non-finite samples");
}

} // namespace

//==============================================================================
DecayAnalysis analyseDecay (const float* impulseResponse, std::size_t numSamples, double sampleRate,
                            const DecayAnalysisOptions& options)
{
    validateSignal (impulseResponse, numSamples, sampleRate);

    DecayAnalysis analysis;
    analysis.sampleRate = sampleRate;
    analysis.durationSeconds = static_cast<double> (numSamples) / sampleRate;

    // Digital silence padded onto the end of a file is not part of the
    // response: left in, it would hide the response's own noise floor.
    const auto soundingSamples = soundingLength (impulseResponse, numSamples);

    // Long enough for the lowest crossover's ringing to die away on either side.
    const auto padding = static_cast<std::size_t> (std::ceil (0.1 * sampleRate));
    std::vector<double> padded (padding + soundingSamples + padding, 0.0);
    std::copy (impulseResponse, impulseResponse + soundingSamples, padded.begin() + static_cast<std::ptrdiff_t> (padding));

    for (int band = 0; band < kNumDecayBands; ++band)
        analysis.bands[static_cast<std::size_t> (band)] = measureBand (padded, padding, soundingSamples, band, sampleRate, options.curvePoints);

    analysis.echoDensity = measureEchoDensity (impulseResponse, numSamples, sampleRate,
                                               options.echoDensityWindowSeconds, options.echoDensityHopSeconds);
    return analysis;
}

DecayAnalysis analyseDecay (const std::vector<float>& impulseResponse, double sampleRate, const DecayAnalysisOptions& options)
{
    return analyseDecay (impulseResponse.data(), impulseResponse.size(), sampleRate, options);
}

double decayNodeHz (int node, double sampleRate)
{
    if (node < 0 || node >= kNumDecayBands)
        throw std::out_of_range ("no such decay node");
    return std::min (kDecayNodeHz[static_cast<std::size_t> (node)], kHighestNodeFraction * sampleRate);
}

long ensemblePauseBlocks (int impulse, double sampleRate, int blockSize)
{
    const double seconds = impulse <= 0 ? 0.0 : 2.0 * std::fmod (impulse * 0.6180339887498949, 1.0);
    return std::lround (seconds * sampleRate / blockSize);
}

NodeDecays analyseNodeDecays (const std::vector<std::vector<float>>& responses, double sampleRate, std::size_t curvePoints)
{
    if (responses.empty())
        throw std::invalid_argument ("no impulse responses to measure");
    std::size_t longest = 0;
    for (const auto& response : responses)
    {
        validateSignal (response.data(), response.size(), sampleRate);
        longest = std::max (longest, soundingLength (response.data(), response.size()));
    }

    // Long enough for the narrowest band's ringing to die away on either side.
    const auto padding = static_cast<std::size_t> (std::ceil (0.25 * sampleRate));
    std::vector<std::vector<double>> padded;
    for (const auto& response : responses)
    {
        std::vector<double> p (padding + longest + padding, 0.0);
        std::copy (response.begin(), response.begin() + static_cast<std::ptrdiff_t> (std::min (response.size(), longest)),
                   p.begin() + static_cast<std::ptrdiff_t> (padding));
        padded.push_back (std::move (p));
    }

    NodeDecays nodes;
    nodes.sampleRate = sampleRate;
    nodes.responses = static_cast<int> (responses.size());
    for (int node = 0; node < kNumDecayBands; ++node)
    {
        const auto sections = nodeFilter (node, sampleRate);
        std::vector<double> summed (padding + longest, 0.0);
        for (const auto& p : padded)
        {
            const auto energy = bandEnergy (p, padding, longest, sections);
            for (std::size_t n = 0; n < summed.size(); ++n)
                summed[n] += energy[n];
        }
        nodes.nodes[static_cast<std::size_t> (node)] = decayOfEnergy (summed, padding, sampleRate, curvePoints);
    }
    return nodes;
}

namespace
{
// The table both measures share: a label per band, the time asked for and the time measured, the
// error, how far the curve fell and how it was fitted.
template <typename LabelOf>
void writeDecayRows (std::ostream& out, const char* firstHeading, const char* labelHeading,
                     const std::array<BandDecay, kNumDecayBands>& bands, LabelOf labelOf,
                     const std::optional<BandTimes>& requestedSeconds)
{
    out << std::left << std::setw (6) << firstHeading << std::setw (18) << labelHeading << std::right;
    if (requestedSeconds)
        out << std::setw (11) << "Requested";
    out << std::setw (11) << "Measured";
    if (requestedSeconds)
        out << std::setw (10) << "Error";
    out << std::setw (15) << "Dynamic range" << "  Fit\n";

    for (std::size_t b = 0; b < bands.size(); ++b)
    {
        const auto& band = bands[b];
        const bool measured = band.fit != DecayFit::notReached;
        out << std::left << std::setw (6) << b << std::setw (18) << labelOf (static_cast<int> (b)) << std::right;
        if (requestedSeconds)
            out << std::setw (11) << fixed ((*requestedSeconds)[b], 3) + " s";
        out << std::setw (11) << (measured ? fixed (band.rt60Seconds, 3) + " s" : "-");
        if (requestedSeconds)
        {
            const double requested = (*requestedSeconds)[b];
            const bool comparable = measured && requested > 0.0;
            out << std::setw (10) << (comparable ? fixed (100.0 * (band.rt60Seconds - requested) / requested, 1) + " %" : "-");
        }
        out << std::setw (15) << fixed (band.dynamicRangeDb, 0) + " dB" << "  " << decayFitName (band.fit) << '\n';
    }
}
} // namespace

std::optional<double> nodeErrorPercent (const NodeDecays& nodes, const BandTimes& requestedSeconds, int node)
{
    const auto& measured = nodes.nodes[static_cast<std::size_t> (node)];
    if (measured.fit == DecayFit::notReached)
        return std::nullopt;
    return 100.0 * (measured.rt60Seconds / requestedSeconds[static_cast<std::size_t> (node)] - 1.0);
}

std::optional<int> worstNode (const NodeDecays& nodes, const BandTimes& requestedSeconds)
{
    int worst = 0;
    for (int node = 0; node < kNumDecayBands; ++node)
    {
        const auto error = nodeErrorPercent (nodes, requestedSeconds, node);
        if (! error)
            return std::nullopt;
        if (std::abs (*error) > std::abs (*nodeErrorPercent (nodes, requestedSeconds, worst)))
            worst = node;
    }
    return worst;
}

std::optional<double> worstNodeErrorPercent (const NodeDecays& nodes, const BandTimes& requestedSeconds)
{
    const auto node = worstNode (nodes, requestedSeconds);
    return node ? nodeErrorPercent (nodes, requestedSeconds, *node) : std::nullopt;
}

std::string formatNodeTable (const NodeDecays& nodes, const std::optional<BandTimes>& requestedSeconds)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << "At the solver nodes (" << nodes.responses << " response" << (nodes.responses == 1 ? "" : "s") << " summed):\n";
    writeDecayRows (out, "Node", "Frequency", nodes.nodes,
                    [&nodes] (int b) { return frequencyLabel (decayNodeHz (b, nodes.sampleRate)); }, requestedSeconds);
    return out.str();
}

TimeSeries measureEchoDensity (const float* signal, std::size_t numSamples, double sampleRate,
                               double windowSeconds, double hopSeconds)
{
    validateSignal (signal, numSamples, sampleRate);
    if (! (windowSeconds > 0.0 && hopSeconds > 0.0))
        throw std::invalid_argument ("the echo density window and hop must be positive");

    const auto window = std::max<std::size_t> (1, static_cast<std::size_t> (std::lround (windowSeconds * sampleRate)));
    const auto hop = std::max<std::size_t> (1, static_cast<std::size_t> (std::lround (hopSeconds * sampleRate)));

    std::vector<double> weights (window);
    for (std::size_t k = 0; k < window; ++k)
        weights[k] = 0.5 - 0.5 * std::cos (2.0 * kPi * (static_cast<double> (k) + 0.5) / static_cast<double> (window));
    const double weightSum = std::accumulate (weights.begin(), weights.end(), 0.0);
    for (auto& w : weights)
        w /= weightSum;

    const double gaussianFractionOutside = std::erfc (1.0 / std::sqrt (2.0));

    TimeSeries density;
    for (std::size_t start = 0; start + window <= numSamples; start += hop)
    {
        const float* x = signal + start;
        double variance = 0.0;
        for (std::size_t k = 0; k < window; ++k)
            variance += weights[k] * double (x[k]) * double (x[k]);

        const double deviation = std::sqrt (variance);
        double outside = 0.0;
        for (std::size_t k = 0; k < window; ++k)
            if (std::abs (double (x[k])) > deviation)
                outside += weights[k];

        density.seconds.push_back (static_cast<float> ((static_cast<double> (start) + 0.5 * static_cast<double> (window - 1)) / sampleRate));
        density.values.push_back (static_cast<float> (outside / gaussianFractionOutside));
    }
    return density;
}

std::optional<double> timeToEchoDensity (const TimeSeries& echoDensity, double threshold)
{
    const auto it = std::find_if (echoDensity.values.begin(), echoDensity.values.end(), [&] (float d) { return d >= threshold; });
    if (it == echoDensity.values.end())
        return std::nullopt;
    return echoDensity.seconds[static_cast<std::size_t> (it - echoDensity.values.begin())];
}

std::string decayBandLabel (int band)
{
    if (band < 0 || band >= kNumDecayBands)
        throw std::out_of_range ("no such decay band");
    if (band == 0)
        return "below " + frequencyLabel (kDecayBandEdgesHz.front());
    if (band == kNumDecayBands - 1)
        return "above " + frequencyLabel (kDecayBandEdgesHz.back());
    return frequencyLabel (kDecayBandEdgesHz[static_cast<std::size_t> (band - 1)]) + " - "
         + frequencyLabel (kDecayBandEdgesHz[static_cast<std::size_t> (band)]);
}

std::string decayFitName (DecayFit fit)
{
    switch (fit)
    {
        case DecayFit::t30: return "T30";
        case DecayFit::t20: return "T20";
        case DecayFit::notReached: break;
    }
    return "not reached";
}

//==============================================================================
std::string formatDecayTable (const DecayAnalysis& analysis, const std::optional<BandTimes>& requestedSeconds)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    writeDecayRows (out, "Band", "Frequencies", analysis.bands, [] (int b) { return decayBandLabel (b); }, requestedSeconds);

    constexpr double echoThreshold = 0.9;
    out << "Echo density reaches " << fixed (echoThreshold, 1);
    if (const auto t = timeToEchoDensity (analysis.echoDensity, echoThreshold))
        out << " at " << fixed (*t * 1000.0, 1) << " ms\n";
    else
        out << ": never\n";

    return out.str();
}

//==============================================================================
namespace
{

constexpr std::array<const char*, kNumDecayBands> kBandColours { "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b" };

// 1, 2 or 5 times a power of ten, so that span needs at most maxTicks steps.
double niceStep (double span, int maxTicks)
{
    const double rough = span / maxTicks;
    const double decade = std::pow (10.0, std::floor (std::log10 (rough)));
    for (const double m : { 1.0, 2.0, 5.0 })
        if (m * decade >= rough)
            return m * decade;
    return 10.0 * decade;
}

// Where the band's curve leaves the plot, or where it ends.
double visibleEnd (const TimeSeries& curve, double floorDb)
{
    const auto below = std::find_if (curve.values.begin(), curve.values.end(), [&] (float db) { return db < floorDb; });
    if (below != curve.values.end())
        return curve.seconds[static_cast<std::size_t> (below - curve.values.begin())];
    return curve.seconds.empty() ? 0.0 : double (curve.seconds.back());
}

} // namespace

std::string decayPlotSvg (const DecayAnalysis& analysis, const DecayPlotOptions& options)
{
    const double floorDb = std::min (options.floorDb, -10.0);
    constexpr int legendColumns = 3;
    const double rowHeight = 18.0;
    const double legendHeight = rowHeight * (kNumDecayBands + legendColumns - 1) / legendColumns;
    const double left = 64.0, top = 40.0, bottom = 56.0 + legendHeight;
    const double right = options.showEchoDensity ? 64.0 : 24.0;
    const double plotWidth = std::max (1.0, options.width - left - right);
    const double plotHeight = std::max (1.0, options.height - top - bottom);

    double lastSecond = 0.0;
    for (const auto& band : analysis.bands)
        lastSecond = std::max (lastSecond, visibleEnd (band.decayCurve, floorDb));
    if (lastSecond <= 0.0)
        lastSecond = analysis.durationSeconds > 0.0 ? analysis.durationSeconds : 1.0;
    const double timeStep = niceStep (lastSecond, 8);
    const double axisSeconds = std::ceil (lastSecond / timeStep - 1e-9) * timeStep;

    const auto x = [&] (double seconds) { return left + plotWidth * seconds / axisSeconds; };
    const auto yDb = [&] (double db) { return top + plotHeight * db / floorDb; };
    constexpr double densityTop = 1.25;
    const auto yDensity = [&] (double d) { return top + plotHeight * (1.0 - d / densityTop); };
    const auto n = [] (double v) { return fixed (v, 1); };

    std::ostringstream svg;
    svg.imbue (std::locale::classic());
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << options.width << "\" height=\"" << options.height
        << "\" viewBox=\"0 0 " << options.width << ' ' << options.height << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << n (left) << "\" y=\"24\" font-size=\"15\">" << escapedXml (options.title) << "</text>\n";

    // Grid and axes.
    svg << "<g stroke=\"#dddddd\">\n";
    for (double db = 0.0; db >= floorDb - 1e-9; db -= 10.0)
        svg << "<line x1=\"" << n (left) << "\" y1=\"" << n (yDb (db)) << "\" x2=\"" << n (left + plotWidth) << "\" y2=\"" << n (yDb (db)) << "\"/>\n";
    for (double t = 0.0; t <= axisSeconds + 1e-9; t += timeStep)
        svg << "<line x1=\"" << n (x (t)) << "\" y1=\"" << n (top) << "\" x2=\"" << n (x (t)) << "\" y2=\"" << n (top + plotHeight) << "\"/>\n";
    svg << "</g>\n<rect x=\"" << n (left) << "\" y=\"" << n (top) << "\" width=\"" << n (plotWidth) << "\" height=\"" << n (plotHeight)
        << "\" fill=\"none\" stroke=\"black\"/>\n";

    svg << "<g text-anchor=\"end\">\n";
    for (double db = 0.0; db >= floorDb - 1e-9; db -= 10.0)
        svg << "<text x=\"" << n (left - 6) << "\" y=\"" << n (yDb (db) + 4) << "\">" << fixed (db, 0) << "</text>\n";
    svg << "</g>\n<g text-anchor=\"middle\">\n";
    const int timeDecimals = std::max (0, -static_cast<int> (std::floor (std::log10 (timeStep) + 1e-9)));
    for (double t = 0.0; t <= axisSeconds + 1e-9; t += timeStep)
        svg << "<text x=\"" << n (x (t)) << "\" y=\"" << n (top + plotHeight + 18) << "\">" << fixed (t, timeDecimals) << "</text>\n";
    svg << "<text x=\"" << n (left + plotWidth / 2) << "\" y=\"" << n (top + plotHeight + 38) << "\">time (s)</text>\n"
        << "<text transform=\"translate(16 " << n (top + plotHeight / 2) << ") rotate(-90)\">energy decay (dB)</text>\n"
        << "</g>\n";

    // Decay curves, each stopping where it leaves the plot.
    for (std::size_t b = 0; b < analysis.bands.size(); ++b)
    {
        const auto& curve = analysis.bands[b].decayCurve;
        if (curve.values.empty())
            continue;
        svg << "<polyline fill=\"none\" stroke-width=\"1.5\" stroke=\"" << kBandColours[b] << "\" points=\"";
        for (std::size_t i = 0; i < curve.values.size(); ++i)
        {
            const double db = std::max (double (curve.values[i]), floorDb);
            svg << n (x (curve.seconds[i])) << ',' << n (yDb (db)) << ' ';
            if (db <= floorDb)
                break;
        }
        svg << "\"/>\n";
    }

    if (options.showEchoDensity && ! analysis.echoDensity.values.empty())
    {
        const auto& density = analysis.echoDensity;
        svg << "<polyline fill=\"none\" stroke=\"#555555\" stroke-dasharray=\"4 3\" points=\"";
        for (std::size_t i = 0; i < density.values.size() && density.seconds[i] <= axisSeconds; ++i)
            svg << n (x (density.seconds[i])) << ',' << n (yDensity (std::min (double (density.values[i]), densityTop))) << ' ';
        svg << "\"/>\n<g text-anchor=\"start\" fill=\"#555555\">\n";
        for (const double d : { 0.0, 0.5, 1.0 })
            svg << "<text x=\"" << n (left + plotWidth + 6) << "\" y=\"" << n (yDensity (d) + 4) << "\">" << fixed (d, 1) << "</text>\n";
        svg << "<text transform=\"translate(" << n (options.width - 12.0) << ' ' << n (top + plotHeight / 2)
            << ") rotate(90)\" text-anchor=\"middle\">echo density (dashed)</text>\n</g>\n";
    }

    // Legend below the plot, so it never hides a curve.
    const double columnWidth = plotWidth / legendColumns;
    for (std::size_t b = 0; b < analysis.bands.size(); ++b)
    {
        const auto& band = analysis.bands[b];
        const double legendX = left + columnWidth * double (b % legendColumns) - 8.0;
        const double rowY = top + plotHeight + 56.0 + rowHeight * double (b / legendColumns);
        const std::string time = band.fit == DecayFit::notReached ? "no fit" : fixed (band.rt60Seconds, 2) + " s (" + decayFitName (band.fit) + ")";
        svg << "<line x1=\"" << n (legendX + 8) << "\" y1=\"" << n (rowY) << "\" x2=\"" << n (legendX + 30) << "\" y2=\"" << n (rowY)
            << "\" stroke-width=\"3\" stroke=\"" << kBandColours[b] << "\"/>\n"
            << "<text x=\"" << n (legendX + 36) << "\" y=\"" << n (rowY + 4) << "\">" << escapedXml (decayBandLabel (static_cast<int> (b)))
            << ": " << escapedXml (time) << "</text>\n";
    }

    svg << "</svg>\n";
    return svg.str();
}

} // namespace nimb::analysis
