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

    // Skipped samples take their blocks' records with them; the next read starts on its own block.
    fifo.push (values.data(), 5, 0.3f);
    fifo.requestSkip();
    EXPECT_EQ (fifo.getBreakCount(), 1);
    fifo.push (values.data(), 3, 0.6f);
    ASSERT_EQ (fifo.pop (wet.data(), dry.data(), 100), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (dry[(size_t) i], 0.6f) << i;

    // A reader that takes no levels still keeps its place among the records.
    fifo.push (values.data(), 4, 0.2f);
    fifo.push (values.data(), 4, 0.9f);
    ASSERT_EQ (fifo.pop (wet.data(), 6), 6);
    ASSERT_EQ (fifo.pop (wet.data(), dry.data(), 100), 2);
    EXPECT_EQ (dry[0], 0.9f);
    EXPECT_EQ (dry[1], 0.9f);
    fifo.push (values.data(), LightFifo::capacity - 1, 0.1f);
    EXPECT_EQ (fifo.getBreakCount(), 1);
    fifo.push (values.data(), 1, 0.1f); // nothing fits
    EXPECT_EQ (fifo.getBreakCount(), 2);

    // Blocks of one sample each, as many as the ring holds: every level arrives.
    LightFifo singles;
    for (int i = 0; i < LightFifo::capacity - 1; ++i)
    {
        const auto level = (float) (i % 7);
        singles.push (values.data(), 1, level);
    }
    ASSERT_EQ (singles.pop (wet.data(), dry.data(), LightFifo::capacity), LightFifo::capacity - 1);
    for (int i = 0; i < LightFifo::capacity - 1; ++i)
        ASSERT_EQ (dry[(size_t) i], (float) (i % 7)) << i;
}
