#include "engine/spaces/RegenerationLayer.h"

#include <cmath>

namespace nimb::dsp
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kGrainSeconds = 0.08;
constexpr float kTiltDbAtFullTone = 4.5f;
// Gain of the layer's own loop at full feedback, wherever the filters peak.
// A tilt lifts part of the spectrum above the flat filters' unity, so the
// feedback is scaled to hold that lifted part at this gain too; otherwise the
// loop would grow without bound there.
constexpr float kFeedbackLoopGain = 0.85f;
// Gain of the whole loop: the layer's own plus the return through the tank's
// tail, summed in power. Kept below unity with a margin for the estimate of
// the tail's share (below).
constexpr float kWholeLoopGain = 0.9f;
// Energy of the tank's mean output per unit of energy injected, per second
// of decay and per second of mean loop time. The tank injects 0.7 x 0.35 of
// the layer's output into each of its eight lines (energy 0.48) and reports
// their mean (1/64 of the summed energy of uncorrelated lines); the lines
// keep the injected energy for 1 / (1 - g^2) passes, g the per-pass gain,
// which is decay / (6 ln 10 x loop time) passes for slow decays.
constexpr double kTailEnergyPerDecay = 8.0 * 0.245 * 0.245 / (64.0 * 6.0 * 2.302585092994046);
constexpr float kActive = 0.0001f;
} // namespace

void RegenerationLayer::ratiosOf (int interval, float& first, float& second) noexcept
{
    switch (interval)
    {
        case 0: first = 2.0f; second = 0.0f; break;       // octave up
        case 1: first = 1.5f; second = 0.0f; break;       // fifth up
        case 2: first = 2.0f; second = 3.0f; break;       // octave and octave + fifth
        case 3: first = 0.5f; second = 0.0f; break;       // octave down
        default: first = 1.0087020f; second = 0.99137306f; // +15 and -15 cents
    }
}

void RegenerationLayer::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    window = static_cast<float> (kGrainSeconds * sampleRate);
    grainSpan = window - 6.0f;
    shifter.prepare (static_cast<int> (kGrainSeconds * sampleRate) + 12);

    highPass.setHighPass (std::min (0.49 * sampleRate, 180.0), sampleRate);
    lowPass.setLowPass (std::min (0.49 * sampleRate, 9000.0), sampleRate);
    lowShelf.makePassThrough();
    highShelf.makePassThrough();
    const double r = 1.0 - kTwoPi * 20.0 / sampleRate;
    dcCoefficient = static_cast<float> (r);
    // (1 - z^-1) / (1 - R z^-1) peaks at Nyquist, a hair above unity.
    dcBlockerPeak = static_cast<float> (2.0 / (1.0 + r));

    float first = 0.0f, second = 0.0f;
    ratiosOf (0, first, second);
    voices = 1;
    setGrainIncrements (first, second);
    sendAmount = feedbackAmount = feedbackBound = wholeLoop = 0.0f;
    running = false;
    clear();
    restartGrains();
}

void RegenerationLayer::setGrainIncrements (float firstRatio, float secondRatio) noexcept
{
    // The read position of a grain moves by (1 - ratio) samples per sample
    // over the span its phase sweeps, which makes the ratio exact.
    const float ratios[kVoices] = { firstRatio, secondRatio };
    for (int v = 0; v < kVoices; ++v)
    {
        const double turnsPerSample = v < voices ? (1.0 - static_cast<double> (ratios[v])) / grainSpan : 0.0;
        const auto step = static_cast<std::uint32_t> (static_cast<std::int64_t> (std::llround (turnsPerSample * 4294967296.0)));
        for (int g = 0; g < kGrains; ++g)
            laneIncrement[v * kGrains + g] = step;
    }
}

void RegenerationLayer::restartGrains() noexcept
{
    // A quarter turn apart.
    for (auto& voice : phase)
        for (int g = 0; g < kGrains; ++g)
            voice[g] = static_cast<std::uint32_t> (g) << 30;
}

void RegenerationLayer::advanceGrains (int n) noexcept
{
    // process() moves them only while the layer runs.
    if (! running)
        return;
    // n steps in one: the fractions wrap as the steps would.
    for (int lane = 0; lane < kVoices * kGrains; ++lane)
        (&phase[0][0])[lane] += laneIncrement[lane] * static_cast<std::uint32_t> (n);
}

void RegenerationLayer::clear() noexcept
{
    shifter.clear();
    for (auto* f : { &highPass, &lowShelf, &highShelf, &lowPass })
        f->clearState();
    dcIn = dcOut = 0.0f;
    regenOut = 0.0f;
}

void RegenerationLayer::update (const Settings& settings) noexcept
{
    if (! settings.active)
    {
        sendAmount = feedbackAmount = feedbackBound = wholeLoop = 0.0f;
        running = false;
        return;
    }

    float first = 0.0f, second = 0.0f;
    ratiosOf (settings.interval, first, second);
    voices = second > 0.0f ? 2 : 1;
    setGrainIncrements (first, second);

    const float tilt = std::clamp (settings.tone, -1.0f, 1.0f) * kTiltDbAtFullTone;
    if (std::abs (tilt) < 0.0001f)
    {
        lowShelf.makePassThrough();
        highShelf.makePassThrough();
    }
    else
    {
        lowShelf.setLowShelf (std::min (0.45 * sampleRate, 700.0), sampleRate, -tilt);
        highShelf.setHighShelf (std::min (0.45 * sampleRate, 2500.0), sampleRate, tilt);
    }

    // Bound of the filter chain: the Butterworth high- and low-pass never
    // exceed unity, the shelves lift by at most |tilt| and the DC blocker by
    // its Nyquist peak (a small margin covers single-precision coefficients).
    // The shifter's grains never exceed unity either (their weights sum to 1
    // and the cubic read's response does not exceed 1).
    const float chainPeak = std::pow (10.0f, std::abs (tilt) / 20.0f) * dcBlockerPeak * 1.001f;
    const float open = 1.0f - std::clamp (settings.freeze, 0.0f, 1.0f);
    float send = std::pow (std::clamp (settings.send, 0.0f, 1.0f), 1.5f) * open;
    float feedback = std::clamp (settings.feedback, 0.0f, 1.0f) * open * kFeedbackLoopGain / chainPeak;

    // What the layer injects returns through the tank's tail, whose energy
    // grows with its decay time: a long tail would otherwise carry the loop
    // past unity even with the layer's own loop below it. Freeze stretches
    // the tank's decay by 1 / open.
    const double tailDecay = std::max (0.05, static_cast<double> (settings.tankDecaySeconds)) / std::max (open, 1.0e-6f);
    const double tailEnergy = kTailEnergyPerDecay * tailDecay / std::max (0.001, static_cast<double> (settings.tankLoopSeconds));
    const double chainPower = static_cast<double> (chainPeak) * chainPeak;
    const double loopPower = chainPower * (static_cast<double> (feedback) * feedback + static_cast<double> (send) * send * tailEnergy);
    const double largestPower = static_cast<double> (kWholeLoopGain) * kWholeLoopGain;
    if (loopPower > largestPower)
    {
        const auto scale = static_cast<float> (std::sqrt (largestPower / loopPower));
        send *= scale;
        feedback *= scale;
    }

    sendAmount = send;
    feedbackAmount = feedback;
    feedbackBound = feedback * chainPeak;
    wholeLoop = static_cast<float> (std::sqrt (std::min (loopPower, largestPower)));
    running = sendAmount > kActive || feedbackAmount > kActive;
}

} // namespace nimb::dsp
