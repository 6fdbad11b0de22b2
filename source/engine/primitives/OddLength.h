#pragma once

#include <cmath>

namespace nimb::dsp
{

// Delay and allpass lengths in samples are odd and at least 3: odd lengths
// share no factor of two, so the echoes of several lines do not pile up on
// the same samples, and 3 leaves room for a read on either side.
inline int oddLength (double samples) noexcept
{
    const int length = static_cast<int> (std::lround (samples)) | 1;
    return length < 4 ? 3 : length;
}

} // namespace nimb::dsp
