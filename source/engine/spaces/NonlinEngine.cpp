#include "engine/spaces/NonlinEngine.h"

#include "engine/primitives/OnePoleGlide.h"
#include "engine/primitives/Xorshift.h"

#include <cstdint>

namespace nimb::dsp
{
namespace
{
constexpr double kPi = 3.141592653589793;
// Share of the window over which the closing fade runs.
constexpr float kFadeStart = 0.85f;
// How fast tap gains and allpass coefficients follow BLOOM and DIFFUSION.
constexpr double kGlideSeconds = 0.005;

std::uint32_t nextState (std::uint32_t r) noexcept { return xorshift32 (r); }

// Rising for a reverse tail, flat for a gated one, falling for a natural
// one, each closed by a raised-cosine fade: a gated or natural tail fades
// out over the window's last 15 %, a reverse one fades in over its first 15 %.
float envelopeAt (float p, float slope) noexcept
{
    float gain = 1.0f;
    if (slope > 0.0f)
        gain = std::pow (1.0f - p, 1.0f + 3.0f * slope);
    else if (slope < 0.0f)
        gain = std::pow (p, 1.0f - 3.0f * slope);

    const float q = slope < 0.0f ? 1.0f - p : p;
    if (q > kFadeStart)
        gain *= 0.5f + 0.5f * static_cast<float> (std::cos (kPi * (q - kFadeStart) / (1.0f - kFadeStart)));
    return gain;
}
} // namespace

void NonlinEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const int longest = static_cast<int> (kLongestWindowSeconds * sampleRate);
    for (auto& line : lines)
        line.prepare (longest + 68);
    maxReadDelay = lines[0].longestDelay();

    const double seconds[4] = { 0.0036, 0.0047, 0.0093, 0.0127 };
    const float coefficients[4] = { 0.75f, 0.75f, 0.625f, 0.625f };
    for (int k = 0; k < 4; ++k)
    {
        allpasses[k].prepare (seconds[k], sampleRate);
        allpasses[k].setCoefficient (coefficients[k]);
    }
    settingGlide = onePoleGlide (kGlideSeconds, sampleRate);

    buildTaps (0.4f, 0.0f);
    builtWindow = -1.0f; // the first update builds the taps it asks for
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < kTaps; ++i)
        {
            currentPos[s][i] = targetPos[s][i];
            currentGain[s][i] = targetGainOf[s][i];
        }
    lastOut[0] = lastOut[1] = 0.0f;
    samplesSinceClear = 0; // the first update places the taps
}

void NonlinEngine::update (float decaySeconds, float sizeFactor, float bloom, float diffusion) noexcept
{
    if (! std::isfinite (lastOut[0]) || ! std::isfinite (lastOut[1]))
    {
        clear();
        ++nonFiniteResets;
    }

    const float g = 0.3f * diffusion + 0.45f;
    for (int k = 0; k < 4; ++k)
    {
        const float coefficient = k < 2 ? g : 0.85f * g;
        if (samplesSinceClear == 0) // nothing has sounded since the clear
            allpasses[k].setCoefficient (coefficient);
        else
            allpasses[k].glideCoefficientTo (coefficient, settingGlide);
    }

    const float window = std::clamp (decaySeconds, 0.06f, 1.2f) * std::clamp (sizeFactor, 0.5f, 2.0f);
    const float slope = (bloom * 100.0f - 50.0f) / 50.0f;
    // The taps only change with the window and the slope; building them costs powers.
    if (window != builtWindow || slope != builtSlope)
    {
        buildTaps (window, slope);
        builtWindow = window;
        builtSlope = slope;
    }
    if (samplesSinceClear == 0) // nothing has sounded since the clear
        placeTapsOnTargets();
}

void NonlinEngine::placeTapsOnTargets() noexcept
{
    // Gliding the taps from the previous window would take seconds (a long
    // window's last tap moves tens of thousands of samples at 0.05 per
    // sample), sweeping the pitch of everything that enters meanwhile.
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < kTaps; ++i)
        {
            currentPos[s][i] = targetPos[s][i];
            currentGain[s][i] = targetGainOf[s][i];
        }
}

void NonlinEngine::zeroStaleSamplesAheadOfTaps (int n) noexcept
{
    const int size = lines[0].size();
    if (samplesSinceClear >= size)
        return;

    // Relative to the newest sample before this block, a tap reads from its
    // delay less the block (the samples about to be written) less the cubic
    // read's near neighbour, to its delay plus the far neighbours; a glide
    // moves it by at most 0.05 a sample. Whatever of that lies beyond the
    // samples written since the clear is stale.
    const int glide = n / 16 + 1;
    bool staleAhead = false;
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < kTaps; ++i)
        {
            const int at = static_cast<int> (currentPos[s][i]);
            const int from = std::max (samplesSinceClear, at - n - glide - 2);
            const int to = std::min (at + glide + 4, size);
            if (from < to)
            {
                lines[s].zeroBehindNewest (from, to - from);
                staleAhead = true;
            }
        }
    // Once every tap reads only what was written since the clear, the
    // writes stay ahead: they move a sample per sample, the taps 0.05.
    samplesSinceClear = staleAhead ? std::min (samplesSinceClear + n, size) : size;
}

void NonlinEngine::buildTaps (float windowSeconds, float slope, float) noexcept
{
    const std::uint32_t seeds[2] = { 0x4E0A11B5u, 0xEC418B6Eu };
    const auto windowSamples = static_cast<float> (windowSeconds * sampleRate);
    for (int s = 0; s < 2; ++s)
    {
        std::uint32_t r = seeds[s];
        double energy = 0.0;
        for (int i = 0; i < kTaps; ++i)
        {
            r = nextState (r);
            const float u = static_cast<float> (r & 0xFFFFu) / 65535.0f;
            const float p = (static_cast<float> (i) + 0.6f + 0.8f * u) / (kTaps + 1);
            targetPos[s][i] = std::min (std::max (2.0f, windowSamples * p), maxReadDelay);
            const float gain = envelopeAt (p, slope);
            targetGainOf[s][i] = (r & 0x200000u) != 0 ? -gain : gain;
            energy += static_cast<double> (gain) * gain;
        }

        const float norm = energy > 0.0 ? static_cast<float> (0.9 / std::sqrt (energy)) : 1.0f;
        for (auto& g : targetGainOf[s])
            g *= norm;
    }
}

void NonlinEngine::clear() noexcept
{
    samplesSinceClear = 0;

    for (auto& allpass : allpasses)
        allpass.clear();
    lastOut[0] = lastOut[1] = 0.0f;
}

bool NonlinEngine::tapsStandStill() noexcept
{
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < kTaps; ++i)
            if (std::abs (targetPos[s][i] - currentPos[s][i]) > 1.0e-3f
                || std::abs (targetGainOf[s][i] - currentGain[s][i]) > 1.0e-6f)
                return false;

    // Within a thousandth of a sample and a millionth of the gain, the glides have arrived.
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < kTaps; ++i)
        {
            currentPos[s][i] = targetPos[s][i];
            currentGain[s][i] = targetGainOf[s][i];
        }
    return true;
}

void NonlinEngine::processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    if (n <= 0)
        return;

    const bool standing = n <= MultiTapLine::kMaxBlock && tapsStandStill();
    zeroStaleSamplesAheadOfTaps (n);
    if (! standing)
    {
        for (int i = 0; i < n; ++i)
            processSample (inL[i], inR[i], outL[i], outR[i]);
        return;
    }

    float sum[MultiTapLine::kMaxBlock], difference[MultiTapLine::kMaxBlock];
    for (int i = 0; i < n; ++i)
    {
        const float d = diffuse ((inL[i] + inR[i]) * 0.5f);
        const float side = 0.15f * (inL[i] - inR[i]);
        sum[i] = d + side;
        difference[i] = d - side;
    }
    lines[0].writeBlock (sum, n);
    lines[1].writeBlock (difference, n);

    float* outputs[2] = { outL, outR };
    for (int s = 0; s < 2; ++s)
    {
        float delay[kTaps];
        for (int i = 0; i < kTaps; ++i)
            delay[i] = std::clamp (currentPos[s][i], 1.0f, maxReadDelay);
        std::fill (outputs[s], outputs[s] + n, 0.0f);
        lines[s].addFixedTaps (delay, currentGain[s], kTaps, outputs[s], n);
    }
    lastOut[0] = outL[n - 1];
    lastOut[1] = outR[n - 1];
}

} // namespace nimb::dsp
