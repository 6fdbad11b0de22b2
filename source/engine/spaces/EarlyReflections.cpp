#include "engine/spaces/EarlyReflections.h"
#include "engine/spaces/SpaceIndex.h"

#include "engine/primitives/OddLength.h"
#include "engine/primitives/SchroederAllpass.h"
#include "engine/spaces/SpaceTunings.h"
#include "engine/primitives/Xorshift.h"

#include <algorithm>
#include <cstdint>

namespace nimb::dsp
{
namespace
{
constexpr float kMinSizeFactor = 0.5f;
constexpr float kMaxSizeFactor = 2.0f;
constexpr float kPlacementExponent = 1.6f;
// The last tap's slot ends at (11 + 0.7 + 0.6) / 12 of the pattern's spread.
constexpr double kLatestPlacement = (EarlyReflections::kTaps - 1 + 0.7 + 0.6) / EarlyReflections::kTaps;

std::uint32_t nextState (std::uint32_t r) noexcept { return xorshift32 (r); }

// Taps spread over the pattern's length, denser at its start, each jittered
// within its slot; the gains fall along the pattern and are normalised to
// unit energy so that every space reflects the same power.
void drawSide (std::uint32_t r, const SpaceTuning& tuning, double samplesPerMs, float (&position)[EarlyReflections::kTaps],
               float (&gain)[EarlyReflections::kTaps]) noexcept
{
    double energy = 0.0;
    for (int i = 0; i < EarlyReflections::kTaps; ++i)
    {
        r = nextState (r);
        const float u = static_cast<float> (r & 0xFFFFu) / 65535.0f;
        const float p = std::pow ((static_cast<float> (i) + 0.7f + 0.6f * u) / EarlyReflections::kTaps, kPlacementExponent);
        const double ms = tuning.reflectionSpreadMs * p + tuning.reflectionOffsetMs;
        position[i] = std::max (2.0f, static_cast<float> (std::round (ms * samplesPerMs)));
        const float magnitude = std::pow (1.0f - 0.85f * p, tuning.reflectionGainExponent);
        gain[i] = (r & 0x100000u) != 0 ? -magnitude : magnitude;
        energy += static_cast<double> (gain[i]) * gain[i];
    }

    if (energy > 0.0)
    {
        const auto norm = static_cast<float> (1.0 / std::sqrt (energy));
        for (auto& g : gain)
            g *= norm;
    }
}
} // namespace

double EarlyReflections::longestReflectionSeconds() noexcept
{
    double longestMs = 0.0;
    for (const auto& tuning : spaceTunings)
        longestMs = std::max (longestMs, tuning.reflectionSpreadMs * std::pow (kLatestPlacement, kPlacementExponent)
                                             + tuning.reflectionOffsetMs);
    return longestMs * kMaxSizeFactor * 0.001;
}

void EarlyReflections::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // Sized from the true latest tap (the Cathedral's, about 300 ms at SIZE
    // 200 %) rather than a rounded guess, so no rate can make a read wrap.
    const int longest = static_cast<int> (std::ceil (longestReflectionSeconds() * sampleRate)) + 1;
    allpassLength = oddLength (0.0053 * sampleRate);
    if (allpassLength < 4)
        allpassLength = 3;
    for (auto& side : sides)
    {
        side.taps.prepare (longest);
        side.allpass.prepare (allpassLength + 12);
    }
    sides[0].coefficient = 0.5f;
    sides[1].coefficient = -0.5f;
    maxReadDelay = sides[0].taps.longestDelay();

    xfade = 1.0f;
    xfadeInc = static_cast<float> (1.0 / (0.03 * sampleRate));
    primed = false;
    lastOut[0] = lastOut[1] = 0.0f;

    setSpace (0, 1.0f);
    current = target;
    erSpace = 0;
}

void EarlyReflections::setSpace (int space, float sizeFactor) noexcept
{
    drawnSizeFactor = sizeFactor;
    standing = standingTapsKept = false;
    forgetSumsAhead();
    const auto& tuning = spaceTunings[static_cast<std::size_t> (spaces::wrap (space))];
    const double samplesPerMs = std::clamp (sizeFactor, kMinSizeFactor, kMaxSizeFactor) * 0.001 * sampleRate;

    const std::uint32_t h = tuning.seed * 0x9E3779B9u + 0x7F4A7C15u;
    drawSide (h, tuning, samplesPerMs, target.position[0], target.gain[0]);
    drawSide (h ^ 0x5851F42Du, tuning, samplesPerMs, target.position[1], target.gain[1]);

    // Gains switch at once; only the positions glide.
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < kTaps; ++i)
            current.gain[s][i] = target.gain[s][i];
}

void EarlyReflections::setupBlock (int space, float sizeFactor) noexcept
{
    if (! std::isfinite (lastOut[0]) || ! std::isfinite (lastOut[1]))
    {
        clear();
        ++nonFiniteResets;
    }

    if (space == erSpace || xfade < 1.0f)
    {
        // The pattern only changes with the size; drawing it costs powers.
        // Sound glides to a new size; a cleared unit has nothing to glide from.
        if (sizeFactor != drawnSizeFactor)
        {
            setSpace (erSpace, sizeFactor);
            if (! primed && xfade >= 1.0f)
                current = target;
        }
        return;
    }

    if (primed)
    {
        old = current;
        xfade = 0.0f;
    }
    else
    {
        zeroLines();
        xfade = 1.0f;
    }

    // The new pattern starts on its positions; only size changes glide.
    setSpace (space, sizeFactor);
    current = target;
    erSpace = space;
}

void EarlyReflections::zeroLines() noexcept
{
    for (auto& side : sides)
    {
        side.taps.clear();
        side.allpass.clear();
    }
    forgetSumsAhead();
    lastOut[0] = lastOut[1] = 0.0f;
}

void EarlyReflections::clear() noexcept
{
    zeroLines();
    xfade = 1.0f;
    current = target;
    primed = false;
}

bool EarlyReflections::tapsStandStill() noexcept
{
    if (standing)
        return true;
    if (xfade < 1.0f)
        return false;

    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < kTaps; ++i)
            if (std::abs (target.position[s][i] - current.position[s][i]) > 1.0e-3f)
                return false;

    // Within a thousandth of a sample the glide has arrived.
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < kTaps; ++i)
            current.position[s][i] = target.position[s][i];
    standing = true;
    return true;
}

static_assert (EarlyReflections::kTaps <= MultiTapLine::kMaxKeptTaps, "the multitaps keep the standing taps");

namespace
{
// diffuse() over a block.
NIMB_INLINE_IN_CLONES void runDiffusion (DelayLine& allpass, int length, float coefficient, float* x, int n) noexcept
{
    runSchroederAllpass (allpass, length, coefficient, x, x, n,
                         [] (float w) { return std::abs (w) < 1e-20f ? 0.0f : w; });
}

NIMB_VECTOR_CLONES
void runDiffusionInClones (DelayLine& allpass, int length, float coefficient, float* x, int n) noexcept
{
    runDiffusion (allpass, length, coefficient, x, n);
}
} // namespace

void EarlyReflections::diffuseBlock (Side& side, float* x, int n) noexcept
{
    // Tiny blocks would pay more for the clones' dispatch than they save.
    if (n < kShortestSchroederRun)
        runDiffusion (side.allpass, allpassLength, side.coefficient, x, n);
    else
        runDiffusionInClones (side.allpass, allpassLength, side.coefficient, x, n);
}

void EarlyReflections::processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    if (n <= 0)
        return;

    // Silence leaves cleared lines as empty as it found them, so a space
    // change after it may still cut to the new pattern.
    const bool heard = primed || hasSound (inL, n) || hasSound (inR, n);
    runBlock (inL, inR, outL, outR, n);
    primed = heard;
}

bool EarlyReflections::hasSound (const float* x, int n) noexcept
{
    return std::any_of (x, x + n, [] (float v) { return v != 0.0f; });
}

void EarlyReflections::runBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    const bool still = tapsStandStill();
    if (still && standingTapsKept && n < kLongestBlockAhead && sumTapsAhead (n))
    {
        processAhead (inL, inR, outL, outR, n);
        return;
    }
    // This block's samples take the way below; sums worked out ahead for them are stale.
    forgetSumsAhead();

    if (! still || n > MultiTapLine::kMaxBlock)
    {
        for (int i = 0; i < n; ++i)
            process (inL[i], inR[i], outL[i], outR[i]);
        return;
    }

    const float* inputs[2] = { inL, inR };
    float* outputs[2] = { outL, outR };
    for (int s = 0; s < 2; ++s)
    {
        Side& side = sides[s];
        float* out = outputs[s];
        std::fill (out, out + n, 0.0f);
        side.taps.writeBlock (inputs[s], n);
        if (standingTapsKept)
        {
            side.taps.addKeptTaps (out, n);
        }
        else
        {
            float delay[kTaps];
            for (int i = 0; i < kTaps; ++i)
                delay[i] = std::clamp (current.position[s][i], 1.0f, maxReadDelay);
            side.taps.addFixedTaps (delay, current.gain[s], kTaps, out, n);
        }
        diffuseBlock (side, out, n);
    }
    standingTapsKept = true;

    xfade = 1.0f;
    lastOut[0] = outL[n - 1];
    lastOut[1] = outR[n - 1];
}

bool EarlyReflections::sumTapsAhead (int n) noexcept
{
    if (aheadCount - aheadUsed >= n)
        return true;

    const int count = std::min ({ kAhead, sides[0].taps.keptLookahead(), sides[1].taps.keptLookahead() });
    if (count < n)
        return false;
    for (int s = 0; s < 2; ++s)
    {
        std::fill (aheadSums[s], aheadSums[s] + count, 0.0f);
        sides[s].taps.addKeptTapsAhead (aheadSums[s], count);
    }
    aheadCount = count;
    aheadUsed = 0;
    return true;
}

void EarlyReflections::processAhead (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    const float* inputs[2] = { inL, inR };
    float* outputs[2] = { outL, outR };
    for (int s = 0; s < 2; ++s)
    {
        // Tiny blocks: plain loops, where library copies would cost more.
        Side& side = sides[s];
        for (int i = 0; i < n; ++i)
        {
            outputs[s][i] = aheadSums[s][aheadUsed + i];
            side.taps.write (inputs[s][i]);
        }
        diffuseBlock (side, outputs[s], n);
    }
    aheadUsed += n;

    lastOut[0] = outL[n - 1];
    lastOut[1] = outR[n - 1];
}

} // namespace nimb::dsp
