#pragma once

namespace nimb::spaces
{
/** The eight spaces, numbered as the SPACE parameter's choices; sessions and presets store these
    numbers. (The signature space is named apart from the namespace it lives in.) */
enum Index : int { hall, chamber, plate, room, ambience, cathedral, nonlin, nimbSpace };

inline constexpr int count = 8;

/** A SPACE value wrapped onto the eight, as every reader of it does. */
constexpr int wrap (int value) noexcept { return value & (count - 1); }
} // namespace nimb::spaces
