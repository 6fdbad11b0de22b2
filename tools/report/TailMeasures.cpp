/*
 * Measures reverb tails beyond their decay: when a response becomes noise-like, which spectral
 * peaks stand above a third-octave smoothing, how far the fine spectrum of an early and a late
 * window agree, and how correlated two channels are in one octave. The spectral measures share
 * thirdOctaveEnvelope, which averages a power spectrum over a third of an octave around each bin.
 * Peaks and residuals are then power over that envelope, in dB. The colouration and recurrence
 * measures throw std::invalid_argument when their input is too short to measure.
 */
#include "TailMeasures.h"

#include "analysis/DecayAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace nimb::report
{

namespace
{
// The energy of each window the echo density looks at, under the same Hann
// weights: an onset at a window's very edge weighs in as little here as it
// does in the density, so a window that is still all residue stays out.
std::vector<double> windowEnergies (const std::vector<float>& signal, double sampleRate)
{
    // Window and hop match those passed to measureEchoDensity, so energy w and density w describe
    // the same stretch of signal; at 48 kHz they are 960 and 48 samples.
    const auto window = std::max<std::size_t> (1, (std::size_t) std::lround (kEchoDensityWindowSeconds * sampleRate));
    const auto hop = std::max<std::size_t> (1, (std::size_t) std::lround (kEchoDensityHopSeconds * sampleRate));
    std::vector<double> weights (window);
    // The half-sample offset keeps the weights symmetric and never exactly zero at either end.
    for (std::size_t k = 0; k < window; ++k)
        weights[k] = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double (k) + 0.5) / double (window));

    std::vector<double> energies;
    for (std::size_t start = 0; start + window <= signal.size(); start += hop)
    {
        double energy = 0.0;
        for (std::size_t k = 0; k < window; ++k)
            energy += weights[k] * double (signal[start + k]) * signal[start + k];
        energies.push_back (energy);
    }
    return energies;
}
} // namespace

std::optional<double> echoDensityBuildUp (const std::vector<float>& response, double sampleRate)
{
    if (response.empty())
        return std::nullopt;
    const auto density = analysis::measureEchoDensity (response.data(), response.size(), sampleRate,
                                                       kEchoDensityWindowSeconds, kEchoDensityHopSeconds);
    const auto energies = windowEnergies (response, sampleRate);
    // An all-zero response gives loudest 0, so the energy test passes every window and the density
    // alone decides.
    const double loudest = energies.empty() ? 0.0 : *std::max_element (energies.begin(), energies.end());

    // Only windows present in both lists are compared. The first window that is dense enough and
    // within 60 dB of the loudest wins.
    for (std::size_t w = 0; w < std::min (density.values.size(), energies.size()); ++w)
        if (density.values[w] >= kNoiseLikeEchoDensity && energies[w] >= loudest * kSoundingEnergyRatio)
            return density.seconds[w];
    return std::nullopt;
}

namespace
{
constexpr int kFftOrder = 13;
constexpr int kFrameLength = 1 << kFftOrder;

// Every frame's periodogram at unit energy, summed; the number of frames beside it.
struct PowerSum
{
    std::vector<double> power = std::vector<double> (kFrameLength / 2 + 1, 0.0);
    int frames = 0;
};

void addFrames (PowerSum& sum, const std::vector<float>& tail)
{
    // The window is built once and shared by every call, since the frame length is fixed.
    static const auto window = [] {
        std::vector<float> w ((std::size_t) kFrameLength);
        juce::dsp::WindowingFunction<float>::fillWindowingTables (w.data(), w.size(),
                                                                  juce::dsp::WindowingFunction<float>::hann, false);
        return w;
    }();
    juce::dsp::FFT fft (kFftOrder);
    std::vector<float> buffer (2 * (std::size_t) kFrameLength);
    // Frames of 8192 samples overlap by half; a tail shorter than one frame adds nothing.
    for (std::size_t start = 0; start + kFrameLength <= tail.size(); start += kFrameLength / 2)
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        for (std::size_t k = 0; k < (std::size_t) kFrameLength; ++k)
            buffer[k] = tail[start + k] * window[k];
        fft.performFrequencyOnlyForwardTransform (buffer.data(), true);

        // Energy is the sum of squared magnitudes over bins 0 to N/2, the same bins accumulated
        // below, so each counted frame adds exactly 1 in total.
        double energy = 0.0;
        for (std::size_t bin = 0; bin < sum.power.size(); ++bin)
            energy += double (buffer[bin]) * buffer[bin];
        // The test is written in negated form so that both a zero and a NaN energy skip the frame
        // without counting it.
        if (! (energy > 0.0))
            continue;
        for (std::size_t bin = 0; bin < sum.power.size(); ++bin)
            sum.power[bin] += double (buffer[bin]) * buffer[bin] / energy;
        ++sum.frames;
    }
}

// Mean power over the third of an octave centred on each bin.
std::vector<double> thirdOctaveEnvelope (const std::vector<double>& power)
{
    // Prefix sums give each band's mean in constant time. For example, bin 100 spans
    // floor(100/2^(1/6)) = 89 to ceil(100*2^(1/6)) = 113, which is 25 bins. Bin 0 stays 0 and low
    // never drops below 1, so DC never enters a band.
    std::vector<double> prefix (power.size() + 1, 0.0);
    std::partial_sum (power.begin(), power.end(), prefix.begin() + 1);
    const double halfBand = std::pow (2.0, 1.0 / 6.0);
    std::vector<double> envelope (power.size(), 0.0);
    for (std::size_t bin = 1; bin < power.size(); ++bin)
    {
        const auto low = std::max<std::size_t> (1, (std::size_t) std::floor ((double) bin / halfBand));
        const auto high = std::min (power.size() - 1, (std::size_t) std::ceil ((double) bin * halfBand));
        envelope[bin] = (prefix[high + 1] - prefix[low]) / double (high + 1 - low);
    }
    return envelope;
}

double octavesBetween (double a, double b)
{
    return std::abs (std::log2 (a / b));
}
} // namespace

TailColouration measureColouration (const std::vector<std::vector<float>>& tails, double sampleRate)
{
    PowerSum sum;
    for (const auto& tail : tails)
        addFrames (sum, tail);
    if (sum.frames == 0)
        throw std::invalid_argument ("no tail long enough for one spectrum frame");

    const auto envelope = thirdOctaveEnvelope (sum.power);
    const double binHz = sampleRate / kFrameLength;
    const auto firstBin = (std::size_t) std::ceil (kColourationLowHz / binHz);
    // The last bin is capped two below the size so that bin + 1 is always a valid neighbour. At 48
    // kHz bins are 5.86 Hz wide, so the search runs over bins 22 to 2730.
    const auto lastBin = std::min (sum.power.size() - 2, (std::size_t) std::floor (kColourationHighHz / binHz));

    std::vector<SpectralPeak> peaks;
    // A peak must be strictly above its left neighbour and at least its right one, so a flat top
    // counts once, at its left edge. Bins whose envelope is zero are skipped.
    for (std::size_t bin = std::max<std::size_t> (firstBin, 1); bin <= lastBin; ++bin)
        if (sum.power[bin] > sum.power[bin - 1] && sum.power[bin] >= sum.power[bin + 1] && envelope[bin] > 0.0)
            peaks.push_back ({ double (bin) * binHz, 10.0 * std::log10 (sum.power[bin] / envelope[bin]) });
    // With no peak in range, a default TailColouration is returned with an empty recurrence list.
    if (peaks.empty())
        return {};
    std::sort (peaks.begin(), peaks.end(), [] (const auto& a, const auto& b) { return a.heightDb > b.heightDb; });

    TailColouration colouration;
    colouration.largest = peaks.front();
    // The largest peak is already taken, so when the loop reaches it, it fails the spacing test
    // and is not listed again.
    std::vector<double> taken { colouration.largest.frequencyHz };
    for (const auto& peak : peaks)
    {
        // Peaks are sorted strongest first, so the first one beyond the tolerance ends the search.
        if (peak.heightDb < colouration.largest.heightDb - kRecurrenceToleranceDb)
            break;
        const bool apart = std::all_of (taken.begin(), taken.end(),
                                        [&] (double f) { return octavesBetween (f, peak.frequencyHz) >= 1.0 / 3.0; });
        if (! apart)
            continue;
        colouration.recurrences.push_back (peak);
        taken.push_back (peak.frequencyHz);
    }
    return colouration;
}

double bandCorrelation (const std::vector<std::vector<float>>& lefts, const std::vector<std::vector<float>>& rights,
                        double sampleRate, double centreHz, std::size_t fromSample)
{
    if (lefts.size() != rights.size())
        throw std::invalid_argument ("every left channel needs its right channel");

    using Coefficients = juce::dsp::IIR::Coefficients<double>;
    // Two filters with their edges half an octave either side of the centre; for 200 Hz the band
    // runs from 141 Hz to 283 Hz.
    const auto highPass = Coefficients::makeHighPass (sampleRate, centreHz / std::sqrt (2.0));
    const auto lowPass = Coefficients::makeLowPass (sampleRate, centreHz * std::sqrt (2.0));
    const auto bandPassed = [&] (const std::vector<float>& signal) {
        // Fresh filters are made for each signal, so no filter state carries from one channel or
        // pair into the next.
        juce::dsp::IIR::Filter<double> high (highPass), low (lowPass);
        std::vector<double> out (signal.size());
        for (std::size_t i = 0; i < signal.size(); ++i)
            out[i] = low.processSample (high.processSample (double (signal[i])));
        return out;
    };

    double cross = 0.0, leftEnergy = 0.0, rightEnergy = 0.0;
    for (std::size_t pair = 0; pair < lefts.size(); ++pair)
    {
        const auto l = bandPassed (lefts[pair]);
        const auto r = bandPassed (rights[pair]);
        // In pairs of unequal length, samples count only up to the end of the shorter one.
        for (std::size_t i = fromSample; i < std::min (l.size(), r.size()); ++i)
        {
            cross += l[i] * r[i];
            leftEnergy += l[i] * l[i];
            rightEnergy += r[i] * r[i];
        }
    }
    const double norm = std::sqrt (leftEnergy * rightEnergy);
    // Zero energy on either side gives 0 rather than a division by zero.
    return norm > 0.0 ? cross / norm : 0.0;
}

namespace
{
constexpr double kRecurrenceLowHz = 125.0;
constexpr double kRecurrenceHighHz = 8000.0;

// The residual (dB) of one window of a look, at the bins from 125 Hz to 8 kHz.
std::vector<double> residualSpectrumDb (const float* samples, std::size_t length, double sampleRate)
{
    int order = 1;
    // The order is the smallest power of two at least the window length; 0.5 s at 48 kHz, 24000
    // samples, is zero-padded to 32768.
    while ((std::size_t (1) << order) < length)
        ++order;
    const std::size_t size = std::size_t (1) << order;
    std::vector<float> buffer (2 * size, 0.0f);
    for (std::size_t k = 0; k < length; ++k)
        buffer[k] = samples[k] * float (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double (k) + 0.5) / double (length)));
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (buffer.data(), true);

    std::vector<double> power (size / 2 + 1);
    for (std::size_t bin = 0; bin < power.size(); ++bin)
        power[bin] = double (buffer[bin]) * buffer[bin] + 1.0e-30;
    const auto envelope = thirdOctaveEnvelope (power);
    const double binHz = sampleRate / double (size);
    std::vector<double> residual;
    for (auto bin = (std::size_t) std::ceil (kRecurrenceLowHz / binHz);
         bin < power.size() && double (bin) * binHz <= kRecurrenceHighHz; ++bin)
        residual.push_back (10.0 * std::log10 (power[bin] / envelope[bin]));
    return residual;
}

double correlation (const std::vector<double>& a, const std::vector<double>& b)
{
    const auto n = std::min (a.size(), b.size());
    // This is the Pearson correlation over the common prefix; a flat input gives 0.
    const double meanA = std::accumulate (a.begin(), a.begin() + (long) n, 0.0) / double (n);
    const double meanB = std::accumulate (b.begin(), b.begin() + (long) n, 0.0) / double (n);
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t k = 0; k < n; ++k)
    {
        ab += (a[k] - meanA) * (b[k] - meanB);
        aa += (a[k] - meanA) * (a[k] - meanA);
        bb += (b[k] - meanB) * (b[k] - meanB);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
}

double standardDeviation (const std::vector<double>& values)
{
    const double mean = std::accumulate (values.begin(), values.end(), 0.0) / double (values.size());
    double sum = 0.0;
    for (double v : values)
        sum += (v - mean) * (v - mean);
    // Population standard deviation, dividing by n rather than n - 1.
    return std::sqrt (sum / double (values.size()));
}
} // namespace

ModeRecurrence measureModeRecurrence (const std::vector<std::vector<float>>& looks, double sampleRate)
{
    const auto at = [sampleRate] (double seconds) { return (std::size_t) std::lround (seconds * sampleRate); };
    ModeRecurrence result;
    for (const auto& look : looks)
    {
        // Every window read ends by 1.2 s: early 0.2 to 0.7 s, late 0.7 to 1.2 s, colouration 0.2
        // to 1.2 s.
        if (look.size() < at (1.2))
            throw std::invalid_argument ("a look shorter than 1.2 s");
        const auto early = residualSpectrumDb (look.data() + at (0.2), at (0.5), sampleRate);
        const auto late = residualSpectrumDb (look.data() + at (0.7), at (0.5), sampleRate);
        result.persistence += correlation (early, late);
        result.residualColourationDb += standardDeviation (residualSpectrumDb (look.data() + at (0.2), at (1.0), sampleRate));
        ++result.looks;
    }
    // With no looks, all three figures stay at zero.
    if (result.looks > 0)
    {
        result.persistence /= result.looks;
        result.residualColourationDb /= result.looks;
    }
    return result;
}

} // namespace nimb::report
