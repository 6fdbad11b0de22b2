#include "engine/decay/AllpassBandDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nimb::dsp
{
namespace
{
// The group delay of a Schroeder allpass at one frequency, straight from its phase.
double delayAt (double length, double g, double omega)
{
    return length * (1.0 - g * g) / (1.0 - 2.0 * g * std::cos (length * omega) + g * g);
}

// The rotated cosines stay on the direct values across a band, for the
// longest lines and strongest coefficients the tanks use, and the mean over
// a band agrees with the closed form the solver uses.
TEST (AllpassBandDelay, SteppedDelaysMatchTheDirectFormulaAndTheBandMean)
{
    struct Case
    {
        int length;
        double g, offset, low, high;
    };
    const Case cases[] = {
        { 3, 0.7, 0.0, 0.0083, 0.0105 },      // shortest line, lowest node band
        { 1085, -0.7375, 11.3, 0.0083, 0.0105 }, // plate's modulated allpass, swept
        { 7929, 0.45, 0.0, 0.2415, 0.3043 },   // a long line at 2 kHz
        { 16001, -0.7, 0.0, 2.3930, 2.5071 },  // longest at 192 kHz, near the top node
    };
    constexpr int kPoints = 4096;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "length " << c.length << " g " << c.g);
        const double step = (c.high - c.low) / kPoints;
        std::vector<double> delays (kPoints, 0.0);
        addSchroederDelays (c.length, c.g, c.low + 0.5 * step, step, kPoints, delays.data(), c.offset);
        double mean = 0.0;
        for (int i = 0; i < kPoints; ++i)
        {
            const double direct = delayAt (c.length + c.offset, c.g, c.low + (i + 0.5) * step);
            ASSERT_NEAR (delays[static_cast<size_t> (i)], direct, 1e-9 * direct) << "point " << i;
            mean += direct / kPoints;
        }
        if (c.offset == 0.0)
        {
            EXPECT_NEAR (schroederBandDelay (c.length, c.g, c.low, c.high), mean, 1e-3 * mean);
        }
    }
}

} // namespace
} // namespace nimb::dsp
