/*
 * A stereo predelay: each sample is written to two delay lines and read back with cubic
 * interpolation at a delay that glides toward its target by at most 0.08 samples per sample.
 * prepare() must run before setTargetMs(), which converts milliseconds with the stored rate.
 */
#include "engine/Predelay.h"

#include <algorithm>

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
    const int length = static_cast<int> (0.52 * sampleRate) + 12;
    lineL.prepare (length);
    lineR.prepare (length);
    target = current = static_cast<float> (0.02 * sampleRate);
}

void Predelay::clear() noexcept
{
    lineL.clear();
    lineR.clear();
}

void Predelay::setTargetMs (float ms) noexcept
{
    const auto samples = static_cast<float> (ms * 0.001 * sampleRate);
    // The range is 1 sample to half a second; the lines hold more, 0.52 s plus 12 samples.
    target = std::max (1.0f, std::min (samples, static_cast<float> (0.5 * sampleRate)));
}

void Predelay::process (float& left, float& right) noexcept
{
    lineL.write (left);
    lineR.write (right);

    const float gap = target - current;
    // A jump from 960 to 1920 samples takes 12000 samples to complete.
    current = gap > maxGlidePerSample ? current + maxGlidePerSample
            : gap < -maxGlidePerSample ? current - maxGlidePerSample
            : target;

    const float delay = std::max (1.0f, current);
    left = lineL.readCubic (delay);
    right = lineR.readCubic (delay);
}

} // namespace nimb::dsp
