#include "analysis/DecayAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace nimb::analysis;
using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;

//==============================================================================
// Test responses: noise split into the six bands in the frequency domain (a
// brick-wall split, unrelated to the analyser's own filters), each band given
// its own exponential decay, optionally over a steady noise floor.
//
// The energy of plain narrow-band noise fluctuates so much that a 0.3 s decay
// below 150 Hz, measured once, scatters by 5 % and more from one noise draw to
// the next, hiding any error of the analyser itself. The decaying noise
// therefore has its envelope flattened first: alternately set the analytic
// signal's magnitude to 1 and cut the spectrum back to the band. What is left
// is random-phase band noise whose energy follows the imposed decay closely.

// In-place radix-2 transform of a power-of-two length, unscaled: callers
// normalise the level themselves.
void fft (std::vector<Complex>& data, bool inverse)
{
    const auto size = data.size();
    for (std::size_t i = 1, j = 0; i < size; ++i)
    {
        auto bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    std::vector<Complex> twiddles (size / 2);
    for (std::size_t k = 0; k < size / 2; ++k)
        twiddles[k] = std::polar (1.0, (inverse ? 2.0 : -2.0) * kPi * static_cast<double> (k) / static_cast<double> (size));

    for (std::size_t half = 1; half < size; half <<= 1)
    {
        const auto stride = size / (2 * half);
        for (std::size_t start = 0; start < size; start += 2 * half)
        {
            for (std::size_t k = 0; k < half; ++k)
            {
                const auto odd = twiddles[k * stride] * data[start + k + half];
                data[start + k + half] = data[start + k] - odd;
                data[start + k] += odd;
            }
        }
    }
}

// Each band's noise keeps clear of the crossovers so the analyser's filter
// skirts do not mix a neighbour's decay into it, and stays below Nyquist.
std::pair<double, double> bandContentHz (int band, double sampleRate)
{
    constexpr double clearance = 1.2;
    const double low = band == 0 ? 20.0 : kDecayBandEdgesHz[static_cast<std::size_t> (band - 1)] * clearance;
    const double high = band == kNumDecayBands - 1 ? 18000.0 : kDecayBandEdgesHz[static_cast<std::size_t> (band)] / clearance;
    return { low, std::min (high, 0.4 * sampleRate) };
}

bool bandHasContent (int band, double sampleRate)
{
    const auto [low, high] = bandContentHz (band, sampleRate);
    return low < high;
}

// Unit-RMS noise between low and high Hz, periodic over numSamples (a power
// of two); silence when the range is empty.
std::vector<double> noiseBetween (double low, double high, double sampleRate, std::size_t numSamples, std::mt19937& rng,
                                  int flatteningPasses)
{
    const auto keepBand = [&, low = low, high = high] (std::vector<Complex>& spectrum) {
        for (std::size_t k = 0; k < numSamples; ++k)
        {
            const double hz = static_cast<double> (k) * sampleRate / static_cast<double> (numSamples);
            if (hz < low || hz > high)
                spectrum[k] = 0.0;
        }
    };

    std::normal_distribution<double> gaussian;
    std::vector<Complex> signal (numSamples);
    for (auto& c : signal)
        c = { gaussian (rng), gaussian (rng) };
    keepBand (signal);
    fft (signal, true);

    for (int pass = 0; pass < flatteningPasses; ++pass)
    {
        for (auto& c : signal)
            c = std::abs (c) > 0.0 ? c / std::abs (c) : 1.0;
        fft (signal, false);
        keepBand (signal);
        fft (signal, true);
    }

    std::vector<double> noise (numSamples);
    std::transform (signal.begin(), signal.end(), noise.begin(), [] (Complex c) { return c.real(); });
    const double rms = std::sqrt (std::inner_product (noise.begin(), noise.end(), noise.begin(), 0.0) / static_cast<double> (numSamples));
    for (auto& x : noise)
        x = rms > 0.0 ? x / rms : 0.0;
    return noise;
}

// The same in one decay band; silence for a band above the rate's reach.
std::vector<double> bandNoise (int band, double sampleRate, std::size_t numSamples, std::mt19937& rng, int flatteningPasses)
{
    const auto [low, high] = bandContentHz (band, sampleRate);
    return noiseBetween (low, high, sampleRate, numSamples, rng, flatteningPasses);
}

constexpr double kNoFloor = -400.0;
using BandLevels = std::array<double, kNumDecayBands>;

// floorDb: level of a steady noise in each band relative to the start of
// that band's decay.
std::vector<float> synthesiseResponse (double sampleRate, const BandTimes& rt60, double seconds,
                                       const BandLevels& floorDb = { kNoFloor, kNoFloor, kNoFloor, kNoFloor, kNoFloor, kNoFloor })
{
    const auto length = static_cast<std::size_t> (seconds * sampleRate);
    std::size_t periodic = 1;
    while (periodic < length)
        periodic <<= 1;

    std::mt19937 rng (20240611);
    std::vector<double> response (length, 0.0);
    for (int band = 0; band < kNumDecayBands; ++band)
    {
        const auto b = static_cast<std::size_t> (band);
        const auto decaying = bandNoise (band, sampleRate, periodic, rng, 4);
        const double dbPerSample = -60.0 / (rt60[b] * sampleRate);
        for (std::size_t n = 0; n < length; ++n)
            response[n] += 0.1 * decaying[n] * std::pow (10.0, dbPerSample * static_cast<double> (n) / 20.0);

        if (floorDb[b] > kNoFloor)
        {
            const auto steady = bandNoise (band, sampleRate, periodic, rng, 0);
            const double gain = 0.1 * std::pow (10.0, floorDb[b] / 20.0);
            for (std::size_t n = 0; n < length; ++n)
                response[n] += gain * steady[n];
        }
    }
    return { response.begin(), response.end() };
}

double percentError (double measured, double expected)
{
    return 100.0 * (measured - expected) / expected;
}

//==============================================================================
struct DecayCase
{
    const char* name;
    double sampleRate;
    BandTimes rt60;
    double tolerancePercent;
};

void PrintTo (const DecayCase& c, std::ostream* os) { *os << c.name; }

class MeasuredDecay : public ::testing::TestWithParam<DecayCase> {};

TEST_P (MeasuredDecay, MatchesTheSynthesisedDecayInEveryBand)
{
    const auto& c = GetParam();
    const double longest = *std::max_element (c.rt60.begin(), c.rt60.end());
    // Ends before the slowest band has decayed 60 dB, as a rendered tail often does.
    const auto response = synthesiseResponse (c.sampleRate, c.rt60, 0.85 * longest);
    const auto analysis = analyseDecay (response, c.sampleRate);

    for (int b = 0; b < kNumDecayBands; ++b)
    {
        SCOPED_TRACE ("band " + std::to_string (b));
        const auto& band = analysis.bands[static_cast<std::size_t> (b)];
        const auto& curve = band.decayCurve.values;
        EXPECT_TRUE (std::all_of (curve.begin(), curve.end(), [] (float db) { return std::isfinite (db); }));
        if (! bandHasContent (b, c.sampleRate))
        {
            EXPECT_EQ (band.fit, DecayFit::notReached);
            EXPECT_TRUE (std::isnan (band.rt60Seconds));
            continue;
        }
        EXPECT_EQ (band.fit, DecayFit::t30);
        EXPECT_NEAR (percentError (band.rt60Seconds, c.rt60[static_cast<std::size_t> (b)]), 0.0, c.tolerancePercent)
            << band.rt60Seconds << " s";
    }
}

INSTANTIATE_TEST_SUITE_P (DecayAnalysis, MeasuredDecay,
                          ::testing::Values (DecayCase { "falling_48k", 48000.0, { 2.0, 1.8, 1.5, 1.2, 0.9, 0.6 }, 2.0 },
                                             DecayCase { "rising_44k1", 44100.0, { 0.5, 0.7, 0.9, 1.1, 1.4, 1.8 }, 2.0 },
                                             // Neighbours up to four times apart leak a little into each other.
                                             DecayCase { "contrasting_48k", 48000.0, { 0.3, 1.0, 4.0, 4.0, 1.5, 0.5 }, 3.5 },
                                             DecayCase { "short_96k", 96000.0, { 0.25, 0.2, 0.3, 0.25, 0.2, 0.15 }, 3.0 },
                                             // Nothing above 8 kHz exists at this rate; 3.5 kHz - 8 kHz is cut short.
                                             DecayCase { "no_air_11k025", 11025.0, { 0.8, 0.8, 0.8, 0.8, 0.8, 0.8 }, 2.0 }),
                          [] (const ::testing::TestParamInfo<DecayCase>& tested) { return std::string (tested.param.name); });


//==============================================================================
// A response made of decaying noise in a narrow band around each solver node
// (inside the node's measuring band), one decay time per node.
std::vector<float> noiseAroundNodes (double sampleRate, const BandTimes& rt60, double seconds, unsigned seed)
{
    const auto length = static_cast<std::size_t> (seconds * sampleRate);
    std::size_t periodic = 1;
    while (periodic < length)
        periodic <<= 1;

    std::mt19937 rng (seed);
    std::vector<double> response (length, 0.0);
    for (int node = 0; node < kNumDecayBands; ++node)
    {
        const double centre = decayNodeHz (node, sampleRate);
        const double halfWidth = std::exp2 (node == kNumDecayBands - 1 ? 1.0 / 40.0 : 1.0 / 8.0);
        const auto noise = noiseBetween (centre / halfWidth, centre * halfWidth, sampleRate, periodic, rng, 4);
        const double dbPerSample = -60.0 / (rt60[static_cast<std::size_t> (node)] * sampleRate);
        for (std::size_t n = 0; n < length; ++n)
            response[n] += 0.1 * noise[n] * std::pow (10.0, dbPerSample * static_cast<double> (n) / 20.0);
    }
    return { response.begin(), response.end() };
}

TEST (NodeDecays, MeetTheDecayOfEveryNodeAtEveryRate)
{
    const BandTimes rt60 { 0.6, 1.2, 2.0, 1.5, 0.8, 0.4 };
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        std::vector<std::vector<float>> responses;
        for (unsigned seed = 1; seed <= 4; ++seed)
            responses.push_back (noiseAroundNodes (rate, rt60, 1.7, seed));
        const auto nodes = analyseNodeDecays (responses, rate);
        EXPECT_EQ (nodes.responses, 4);
        for (int node = 0; node < kNumDecayBands; ++node)
        {
            const auto& measured = nodes.nodes[static_cast<std::size_t> (node)];
            ASSERT_NE (measured.fit, DecayFit::notReached) << "node " << node;
            EXPECT_NEAR (percentError (measured.rt60Seconds, rt60[static_cast<std::size_t> (node)]), 0.0, 3.0)
                << "node " << node << ": " << measured.rt60Seconds << " s";
        }
    }
    // The top node follows the solver below 40.3 kHz.
    EXPECT_DOUBLE_EQ (decayNodeHz (5, 32000.0), 0.47 * 32000.0);
    EXPECT_DOUBLE_EQ (decayNodeHz (5, 44100.0), 18960.0);
}

TEST (DecayAnalysis, MeasuresAboveANoiseFloorAndFallsBackToShorterFits)
{
    // Steady noise in each band, relative to the start of its decay, and the
    // fit that leaves room for (the fitted range stays 5 dB clear of the floor).
    const BandLevels floorDb { -70.0, -60.0, -50.0, -45.0, -36.0, -15.0 };
    const std::array<DecayFit, kNumDecayBands> expectedFit { DecayFit::t30, DecayFit::t30, DecayFit::t30,
                                                             DecayFit::t30, DecayFit::t20, DecayFit::notReached };
    constexpr double rt60 = 1.5;

    // Long enough for the noise to dominate the last two seconds even in the
    // quietest band, so a plain backward integration would bend every curve.
    auto response = synthesiseResponse (48000.0, { rt60, rt60, rt60, rt60, rt60, rt60 }, 4.0, floorDb);
    // Files often end in digital silence; it must not hide the noise floor.
    response.resize (response.size() + 48000, 0.0f);
    const auto analysis = analyseDecay (response, 48000.0);

    for (std::size_t b = 0; b < kNumDecayBands; ++b)
    {
        SCOPED_TRACE ("band " + std::to_string (b));
        const auto& band = analysis.bands[b];
        EXPECT_EQ (band.fit, expectedFit[b]);
        EXPECT_NEAR (band.dynamicRangeDb, -floorDb[b], 3.0);
        if (expectedFit[b] != DecayFit::notReached)
            EXPECT_NEAR (percentError (band.rt60Seconds, rt60), 0.0, 2.5) << band.rt60Seconds << " s";
        else
            EXPECT_TRUE (std::isnan (band.rt60Seconds));
    }
}

TEST (DecayAnalysis, RejectsInputItCannotMeasure)
{
    const std::vector<float> impulse { 1.0f, 0.5f, 0.25f };
    EXPECT_THROW (analyseDecay (std::vector<float> {}, 48000.0), std::invalid_argument);
    EXPECT_THROW (analyseDecay (impulse, 0.0), std::invalid_argument);
    EXPECT_THROW (analyseDecay ({ 1.0f, std::nanf (""), 0.0f }, 48000.0), std::invalid_argument);
}

TEST (DecayAnalysis, LeavesSilentBandsUnmeasured)
{
    const auto analysis = analyseDecay (std::vector<float> (4800, 0.0f), 48000.0);
    for (const auto& band : analysis.bands)
        EXPECT_EQ (band.fit, DecayFit::notReached);
}

//==============================================================================
std::vector<float> gaussianNoise (std::size_t length, float rms, std::mt19937& rng)
{
    std::normal_distribution<float> gaussian (0.0f, rms);
    std::vector<float> noise (length);
    for (auto& x : noise)
        x = gaussian (rng);
    return noise;
}

// Alternating-sign clicks every 5 ms.
std::vector<float> sparseClicks (std::size_t length, double sampleRate)
{
    std::vector<float> clicks (length, 0.0f);
    const auto spacing = static_cast<std::size_t> (0.005 * sampleRate);
    for (std::size_t n = 0; n < length; n += spacing)
        clicks[n] = (n / spacing) % 2 == 0 ? 1.0f : -0.7f;
    return clicks;
}

TEST (EchoDensity, IsAboutOneForGaussianNoiseAndNearZeroForSparseClicks)
{
    constexpr double sampleRate = 48000.0;
    std::mt19937 rng (7);
    const auto noise = gaussianNoise (24000, 0.3f, rng);
    const auto clicks = sparseClicks (24000, sampleRate);

    const auto noiseDensity = measureEchoDensity (noise.data(), noise.size(), sampleRate);
    const auto clickDensity = measureEchoDensity (clicks.data(), clicks.size(), sampleRate);
    ASSERT_FALSE (noiseDensity.values.empty());
    ASSERT_FALSE (clickDensity.values.empty());

    const double meanNoiseDensity = std::accumulate (noiseDensity.values.begin(), noiseDensity.values.end(), 0.0)
                                  / static_cast<double> (noiseDensity.values.size());
    EXPECT_NEAR (meanNoiseDensity, 1.0, 0.03);
    for (const float d : noiseDensity.values)
        EXPECT_NEAR (d, 1.0, 0.2);

    for (const float d : clickDensity.values)
        EXPECT_LT (d, 0.05f);
    EXPECT_FALSE (timeToEchoDensity (clickDensity, 0.9).has_value());
}

TEST (EchoDensity, ReachesTheThresholdWhereClicksGiveWayToNoise)
{
    constexpr double sampleRate = 48000.0;
    constexpr std::size_t onset = 9600; // 0.2 s
    std::mt19937 rng (11);
    auto response = sparseClicks (24000, sampleRate);
    const auto noise = gaussianNoise (response.size() - onset, 0.3f, rng);
    std::copy (noise.begin(), noise.end(), response.begin() + onset);

    const auto analysis = analyseDecay (response, sampleRate);
    const auto reached = timeToEchoDensity (analysis.echoDensity, 0.9);
    ASSERT_TRUE (reached.has_value());
    // Within half of the 20 ms window after the change.
    EXPECT_GE (*reached, 0.2 - 0.001);
    EXPECT_LE (*reached, 0.2 + 0.010);
}

//==============================================================================
DecayAnalysis handMadeAnalysis()
{
    DecayAnalysis analysis;
    analysis.sampleRate = 48000.0;
    for (auto& band : analysis.bands)
    {
        band.fit = DecayFit::t30;
        band.rt60Seconds = 1.0;
        band.dynamicRangeDb = 60.0;
        band.decayCurve = { { 0.0f, 0.5f, 1.0f }, { 0.0f, -30.0f, -60.0f } };
    }
    analysis.bands[0].rt60Seconds = 1.1;
    analysis.bands[1] = { DecayFit::t20, 0.9, 33.0, 1.0, { { 0.0f, 1.0f }, { 0.0f, -33.0f } } };
    analysis.bands[5] = BandDecay {};
    analysis.echoDensity = { { 0.01f, 0.02f, 0.03f }, { 0.2f, 0.95f, 1.0f } };
    return analysis;
}

std::string lineOfBand (const std::string& table, int band)
{
    std::istringstream lines (table);
    for (std::string line; std::getline (lines, line);)
        if (line.rfind (std::to_string (band) + " ", 0) == 0)
            return line;
    return {};
}

TEST (DecayTable, ComparesWithRequestedTimesAndFlagsUnmeasuredBands)
{
    const auto analysis = handMadeAnalysis();
    const auto table = formatDecayTable (analysis, BandTimes { 1.0, 1.0, 1.0, 1.0, 1.0, 2.0 });

    EXPECT_NE (lineOfBand (table, 0).find ("10.0 %"), std::string::npos) << table;
    EXPECT_NE (lineOfBand (table, 1).find ("-10.0 %"), std::string::npos) << table;
    EXPECT_NE (lineOfBand (table, 1).find ("T20"), std::string::npos) << table;
    EXPECT_NE (lineOfBand (table, 5).find ("not reached"), std::string::npos) << table;
    EXPECT_EQ (lineOfBand (table, 5).find ('%'), std::string::npos) << table;
    EXPECT_NE (table.find ("0.9 at 20.0 ms"), std::string::npos) << table;

    const auto measuredOnly = formatDecayTable (analysis);
    EXPECT_EQ (measuredOnly.find ('%'), std::string::npos) << measuredOnly;
    EXPECT_NE (lineOfBand (measuredOnly, 0).find ("1.100 s"), std::string::npos) << measuredOnly;
}

std::size_t occurrences (const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (auto at = text.find (what); at != std::string::npos; at = text.find (what, at + 1))
        ++count;
    return count;
}

TEST (DecayPlot, DrawsEveryMeasuredCurveWithoutInvalidNumbers)
{
    auto analysis = handMadeAnalysis();
    analysis.bands[5].decayCurve = { { 0.0f, 0.1f }, { 0.0f, -std::numeric_limits<float>::infinity() } };

    DecayPlotOptions options;
    options.title = "Hall <long> & dark";
    const auto svg = decayPlotSvg (analysis, options);

    EXPECT_EQ (svg.rfind ("<svg", 0), 0u);
    EXPECT_EQ (svg.substr (svg.size() - 7), "</svg>\n");
    EXPECT_EQ (occurrences (svg, "<polyline"), static_cast<std::size_t> (kNumDecayBands + 1));
    EXPECT_EQ (occurrences (svg, "nan"), 0u);
    EXPECT_EQ (occurrences (svg, "inf"), 0u);
    EXPECT_NE (svg.find ("Hall &lt;long&gt; &amp; dark"), std::string::npos);
    for (int b = 0; b < kNumDecayBands; ++b)
        EXPECT_NE (svg.find (decayBandLabel (b)), std::string::npos) << decayBandLabel (b);

    options.showEchoDensity = false;
    EXPECT_EQ (occurrences (decayPlotSvg (analysis, options), "<polyline"), static_cast<std::size_t> (kNumDecayBands));
}

} // namespace
