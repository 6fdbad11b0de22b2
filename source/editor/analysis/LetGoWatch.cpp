#include "editor/analysis/LetGoWatch.h"

#include <algorithm>
#include <cmath>

namespace nimb::ui
{
namespace
{
constexpr double tailSeconds = 0.01;
// The feed arrives as a peak per engine block, down to single samples for tiny host blocks: a
// short peak hold makes of them a level that does not flicker with the block size.
constexpr double feedReleaseSeconds = 0.002;
} // namespace

void LetGoWatch::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    tailSmoothing = 1.0 - std::exp (-1.0 / (tailSeconds * sampleRate));
    feedRelease = std::exp (-1.0 / (feedReleaseSeconds * sampleRate));
    reset();
}

void LetGoWatch::reset() noexcept
{
    tailMeanSquare = 0.0;
    feedEnvelope = 0.0;
    feedAtLetGo = 0.0;
    soundPeak = tailPeak = 0.0;
    fedSamples = 0.0;
    free = false;
    excited = false;
}

void LetGoWatch::beginExcitation() noexcept
{
    excited = true;
    fedSamples = 0.0;
    soundPeak = tailPeak = 0.0;
}

void LetGoWatch::follow() noexcept
{
    fedSamples += 1.0;
    soundPeak = std::max (soundPeak, feedEnvelope);
    tailPeak = std::max (tailPeak, tailMeanSquare);
}

// The sound has fallen far below its peak, and what is left of it, at the gain the tail showed
// while it sounded, adds little to the tail.
bool LetGoWatch::hasLetGo() const noexcept
{
    if (feedEnvelope <= silentFeed)
        return true;
    if (feedEnvelope > soundFall * soundPeak)
        return false;
    const auto tailGain = tailPeak / std::max (soundPeak * soundPeak, silentFeed * silentFeed);
    return tailGain * feedEnvelope * feedEnvelope <= leftInTail * tailMeanSquare;
}

LetGoWatch::Change LetGoWatch::push (double tail, double feed) noexcept
{
    tailMeanSquare += tailSmoothing * (tail * tail - tailMeanSquare);
    feedEnvelope = std::max (std::abs (feed), feedEnvelope * feedRelease);

    if (free)
    {
        if (feedEnvelope <= returnRise * std::max (feedAtLetGo, silentFeed))
            return Change::none;
        free = false;
        beginExcitation();
        follow();
        return Change::returned;
    }

    if (! excited && feedEnvelope > silentFeed)
        beginExcitation();
    if (! excited)
        return Change::none;

    follow();
    if (! hasLetGo())
        return Change::none;

    free = true;
    excited = false;
    feedAtLetGo = feedEnvelope;
    return Change::letGo;
}
} // namespace nimb::ui
