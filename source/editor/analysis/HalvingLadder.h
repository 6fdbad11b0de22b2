#pragma once

#include "engine/primitives/ButterworthPairs.h"

#include <array>

namespace nimb::ui
{
/** A signal at its own rate and at successive halves of it: each rung low-passes the one above
    (4th-order Butterworth at a tenth of that rung's rate) and keeps every second sample. A band
    far below the input's Nyquist frequency is filtered on the rung where it still lies well
    inside the passband, at a fraction of the cost. */
class HalvingLadder
{
public:
    static constexpr int maxRungs = 12;

    /** Rung 0 is the input itself; rungs 1 .. rungs - 1 the halvings. Clears the state. */
    void prepare (int rungs) noexcept;
    void reset() noexcept;

    int rungCount() const noexcept { return numRungs; }

    /** Highest frequency, as a fraction of rung r's own rate, that rung r passes unchanged
        (within 0.1 dB); rung 0 passes everything. */
    static double passbandFraction (int rung) noexcept { return rung == 0 ? 0.5 : 0.6 * cutoffFraction * 2.0; }

    /** Feeds one input sample. `values[r]` receives the new sample of every rung r that has one;
        returns the highest such rung (rung 0 always has one). */
    int push (double x, std::array<double, maxRungs>& values) noexcept;

private:
    static constexpr double cutoffFraction = 0.1; // of the rate of the rung above

    struct Rung
    {
        nimb::dsp::ButterworthSection first, second; // a 4th-order low-pass
        bool keepNext = false;
    };

    std::array<Rung, maxRungs> rungs {};
    int numRungs = 1;
};
} // namespace nimb::ui
