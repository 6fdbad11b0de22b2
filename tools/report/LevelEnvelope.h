#pragma once

// The level of a response in short windows, for finding where it peaks and
// where it has fallen away.

#include <optional>
#include <vector>

namespace nimb::report
{

struct LevelEnvelope
{
    std::vector<double> seconds; // window centres
    std::vector<double> db;      // mean power in dB

    // 5 ms windows at a 1 ms hop.
    static LevelEnvelope of (const std::vector<float>& signal, double sampleRate);

    std::optional<double> loudestSeconds() const;
    // The centre of the last window within rangeDb of the loudest one.
    std::optional<double> lastWithin (double rangeDb) const;
};

} // namespace nimb::report
