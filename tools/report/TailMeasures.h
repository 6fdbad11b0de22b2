#pragma once

// What a reverb tail sounds like beyond its decay times: how soon it turns
// into noise, whether its spectrum rings at a few frequencies, and how alike
// its two channels are in the lows.

#include <optional>
#include <vector>

namespace nimb::report
{

// The echo density a response must reach to count as noise-like.
constexpr double kNoiseLikeEchoDensity = 0.9;

constexpr double kEchoDensityWindowSeconds = 0.02;
constexpr double kEchoDensityHopSeconds = 0.001;
// Windows more than 60 dB below the loudest do not count: before the first
// arrival a response may carry a rounding residue or an earlier tail far
// below hearing that reads as perfect noise.
constexpr double kSoundingEnergyRatio = 1.0e-6;

// When the normalised echo density (Abel & Huang 2006, 20 ms windows) of a
// response that starts at the impulse first reaches 0.9 in a window that
// sounds, in seconds from the impulse (the centre of that window); nullopt if
// never.
std::optional<double> echoDensityBuildUp (const std::vector<float>& response, double sampleRate);

struct SpectralPeak
{
    double frequencyHz = 0.0;
    double heightDb = 0.0; // above the smoothed envelope
};

struct TailColouration
{
    SpectralPeak largest;
    // Further peaks at least a third of an octave from the largest and from
    // each other that come within kRecurrenceToleranceDb of it, strongest first.
    std::vector<SpectralPeak> recurrences;

    bool recurs() const noexcept { return ! recurrences.empty(); }
};

// How close to the largest peak another must come to count as the same
// colouration recurring.
constexpr double kRecurrenceToleranceDb = 1.5;
// The part of the spectrum searched.
constexpr double kColourationLowHz = 125.0;
constexpr double kColourationHighHz = 16000.0;

// The tails' power spectrum against its own smoothed envelope: every tail is
// cut into Hann frames of 8192 samples (half overlapping), each frame's
// periodogram scaled to unit energy so the decay does not weight the early
// frames, and all averaged. The envelope is that average smoothed over a
// third of an octave; the peaks are the local maxima of average over envelope,
// in dB, between kColourationLowHz and kColourationHighHz.
TailColouration measureColouration (const std::vector<std::vector<float>>& tails, double sampleRate);

// Whether the same modes ring through a tail. Each look is a response that
// starts at its impulse. Its residual spectrum over a window is the power
// spectrum (Hann window) over its own third-octave smoothing, in dB, from
// 125 Hz to 8 kHz: the fine structure that the smoothing does not explain.
// Persistence is the correlation of the residuals of 200-700 ms and of
// 700-1200 ms after the impulse, averaged over the looks: about 0 (within
// 0.03) where noise-like tails reshuffle their fine structure, 1 where the
// same peaks ring on. The residual colouration is the standard deviation of
// the residual over 200 ms to 1.2 s, averaged likewise (5.5 dB for Gaussian
// noise).
struct ModeRecurrence
{
    double persistence = 0.0;
    double residualColourationDb = 0.0;
    int looks = 0;
};

constexpr double kChanceModePersistence = 0.03;

ModeRecurrence measureModeRecurrence (const std::vector<std::vector<float>>& looks, double sampleRate);

// Correlation coefficient of two channels in the octave around centreHz
// (fourth-order Butterworth band-pass), pooled over every pair:
// sum (l r) / sqrt (sum l^2 x sum r^2). 1 for identical channels, about 0 for
// unrelated ones. Each pair is filtered whole, then only samples from
// fromSample on count, so the filters' start does not weigh in.
double bandCorrelation (const std::vector<std::vector<float>>& lefts, const std::vector<std::vector<float>>& rights,
                        double sampleRate, double centreHz, std::size_t fromSample = 0);

} // namespace nimb::report
