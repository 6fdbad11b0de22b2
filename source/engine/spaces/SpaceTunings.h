#pragma once

#include <array>
#include <cstdint>

namespace nimb::dsp
{

enum class ModulationKind : std::int32_t
{
    wander = 0, // slowly gliding random delay offsets
    chorus = 1  // detuned sine sweeps
};

// The fixed character of one space. The delay network reads the delay,
// allpass and modulation fields; the early reflections read the last four.
struct SpaceTuning
{
    float delayMs[8];
    float allpassMs[8];
    ModulationKind modulationKind;
    float modulationRateHz;
    float modulationDepthAt48k; // samples at 48 kHz
    float reflectionSpreadMs;
    float reflectionOffsetMs;
    float reflectionGainExponent;
    std::uint32_t seed;
};

static_assert (sizeof (SpaceTuning) == 23 * 4, "a tuning is 23 four-byte values");

constexpr int kNumSpaces = 8;

// Indexed by space: 0 Hall, 1 Chamber, 2 Plate, 3 Room, 4 Ambience,
// 5 Cathedral, 6 Nonlin, 7 Nimb. The delay-network values of Plate and
// Nonlin are never loaded into a tank.
extern const std::array<SpaceTuning, kNumSpaces> spaceTunings;

} // namespace nimb::dsp
