#pragma once

#include <cstdint>

namespace nimb::dsp
{

// Marsaglia's 32-bit xorshift (13, 17, 5): the engine's one source of
// pseudo-random numbers, cheap enough to advance per sample and
// deterministic, so every render of the same input is identical.
constexpr std::uint32_t xorshift32 (std::uint32_t s) noexcept
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

} // namespace nimb::dsp
