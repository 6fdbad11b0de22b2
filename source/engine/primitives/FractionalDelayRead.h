#pragma once

#include "engine/primitives/DelayLine.h"

namespace nimb::dsp
{

// Catmull-Rom read `delay` samples behind the newest value of a line
// (delay 0 would be the newest value itself). Needs 1 <= delay and
// delay + 3 <= line.size(): the read touches one newer and two older
// neighbours of its integer position.
inline float readCubicBehind (const DelayLine& line, float delay) noexcept
{
    const int whole = static_cast<int> (delay);
    const float fraction = delay - static_cast<float> (whole);
    return cubicRead (line.behindNewest (whole - 1), line.behindNewest (whole), line.behindNewest (whole + 1),
                      line.behindNewest (whole + 2), fraction);
}

// The cubic read reaches two samples beyond its integer delay; one more
// covers the truncation of the delay and one is spare.
constexpr int kCubicReadMargin = 4;

} // namespace nimb::dsp
