#include "engine/wetpath/Predelay.h"

#include <algorithm>
#include <tuple>

namespace nimb::dsp
{
namespace
{
constexpr float maxGlidePerSample = 0.08f;
}

float Predelay::effectiveMs (float freeMs, float syncQuarters, double hostBpm) noexcept
{
    if (syncQuarters > 0.0f && hostBpm > 20.0)
        return std::min (maxMs, static_cast<float> (60000.0 / hostBpm) * syncQuarters);

    return freeMs;
}

void Predelay::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const int longest = static_cast<int> (0.52 * sampleRate) + 12;
    lineL.prepare (longest);
    lineR.prepare (longest);
    lineSize = lineL.size();
    samplesSinceClear = lineSize;
    target = current = static_cast<float> (0.02 * sampleRate);
}

void Predelay::clear() noexcept
{
    // Zeroing both lines would touch about a megabyte at 192 kHz on the audio
    // thread; marking the history as gone costs nothing.
    samplesSinceClear = 0;
}

float Predelay::readForgetting (const MultiTapLine& line, float delay) const noexcept
{
    const int k = static_cast<int> (delay);
    const float f = delay - static_cast<float> (k);
    const auto at = [&] (int back) { return back < samplesSinceClear ? line.behindNewest (back) : 0.0f; };
    return cubicRead (at (k - 1), at (k), at (k + 1), at (k + 2), f);
}

void Predelay::setTargetMs (float ms) noexcept
{
    const auto samples = static_cast<float> (ms * 0.001 * sampleRate);
    target = std::max (1.0f, std::min (samples, static_cast<float> (0.5 * sampleRate)));
}

void Predelay::process (float& left, float& right) noexcept
{
    lineL.write (left);
    lineR.write (right);
    samplesSinceClear += samplesSinceClear < lineSize ? 1 : 0;

    // Right after a clear both read positions may still lie in forgotten
    // history: the new length is then taken at once, unheard, instead of
    // sweeping the pitch of the first seconds of input towards it.
    if (std::min (current, target) >= static_cast<float> (samplesSinceClear + 2))
        current = target;

    const float delay = glideOneSample();
    left = readForgetting (lineL, delay);
    right = readForgetting (lineR, delay);
}

float Predelay::glideOneSample() noexcept
{
    const float gap = target - current;
    current = gap > maxGlidePerSample ? current + maxGlidePerSample
            : gap < -maxGlidePerSample ? current - maxGlidePerSample
            : target;
    return std::max (1.0f, current);
}

void Predelay::processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    // Once the whole line has been written since the last clear, every tap
    // is real history and the reads need no check.
    if (samplesSinceClear < lineSize)
    {
        for (int i = 0; i < n; ++i)
        {
            float left = inL[i], right = inR[i];
            process (left, right);
            outL[i] = left;
            outR[i] = right;
        }
        return;
    }

    // A settled delay is one standing tap: the whole block at once, unless
    // the block is so short that the block form's set-up costs more than
    // reading sample by sample.
    constexpr int kShortestStandingBlock = 4;
    if (current == target && n >= kShortestStandingBlock && n <= MultiTapLine::kMaxBlock)
    {
        const float delay = std::max (1.0f, current);
        const float unity = 1.0f;
        for (auto [line, in, out] : { std::tuple { &lineL, inL, outL }, std::tuple { &lineR, inR, outR } })
        {
            line->writeBlock (in, n);
            std::fill (out, out + n, 0.0f);
            line->addFixedTaps (&delay, &unity, 1, out, n);
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        lineL.write (inL[i]);
        lineR.write (inR[i]);
        const float delay = glideOneSample();
        outL[i] = lineL.readCubic (delay);
        outR[i] = lineR.readCubic (delay);
    }
}

void Predelay::skipSilence() noexcept
{
    current = target;
}

} // namespace nimb::dsp
