#pragma once

#include "editor/analysis/FreeDecayFit.h"

#include <array>
#include <optional>

namespace nimb::ui
{
/** The latest free decays of one band, pooled: only decays fitted over comparable ranges (a
    short range reads the early decay, which may bend away from the rest: those are left out once
    longer ones are there, judged by the share of their spread no averaging removes), their
    rates averaged with weights by their own spread, that spread
    widened when the decays disagree more than it allows; and the spread they all share added
    whole, since no number of decays averages it away. */
class DecayEstimatePool
{
public:
    static constexpr int capacity = 8;
    /** Decays whose shared spread is more than this many times the smallest are left out: beside
        a decay read over 25 dB or more, those read over less than about 22 dB. */
    static constexpr double comparableShare = 3.0;

    struct Pooled
    {
        double seconds = 0.0;
        double relativeSpread = 1.0;
        int decays = 0;
    };

    void add (const FreeDecayEstimate& estimate) noexcept;
    void clear() noexcept { count = 0; }
    int size() const noexcept { return count; }
    /** How many decays were added since construction, and the latest of them. */
    int added() const noexcept { return addedEver; }
    const FreeDecayEstimate& latest() const noexcept { return estimates[(size_t) ((next + capacity - 1) % capacity)]; }
    std::optional<Pooled> pooled() const noexcept;

private:
    std::array<FreeDecayEstimate, capacity> estimates {};
    int count = 0;
    int next = 0;
    int addedEver = 0;
};
} // namespace nimb::ui
