#include "engine/publishing/LightFifo.h"

#include <gtest/gtest.h>

#include <vector>

using namespace nimb::dsp;

// Each block's dry level comes out beside each of its wet samples, across the ring's end; a
// restart and a full ring each count as a break in the stream.
TEST (LightFifo, CarriesEachBlocksDryLevelBesideItsSamplesAndCountsBreaks)
{
    LightFifo fifo;
    std::vector<float> wet (LightFifo::capacity), dry (LightFifo::capacity), values (LightFifo::capacity, 0.5f);

    fifo.push (values.data(), LightFifo::capacity - 10);
    ASSERT_EQ (fifo.pop (wet.data(), dry.data(), LightFifo::capacity), LightFifo::capacity - 10);
    EXPECT_EQ (dry[0], 0.0f); // a producer without a dry level

    fifo.push (values.data(), 6, 0.25f);
    fifo.push (values.data(), 8, 0.75f); // wraps around the end
    ASSERT_EQ (fifo.pop (wet.data(), dry.data(), 100), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (dry[(size_t) i], i < 6 ? 0.25f : 0.75f) << i;
    EXPECT_EQ (fifo.getBreakCount(), 0);

    fifo.requestSkip();
    EXPECT_EQ (fifo.getBreakCount(), 1);
    fifo.push (values.data(), LightFifo::capacity - 1, 0.1f);
    EXPECT_EQ (fifo.getBreakCount(), 1);
    fifo.push (values.data(), 1, 0.1f); // nothing fits
    EXPECT_EQ (fifo.getBreakCount(), 2);
}
