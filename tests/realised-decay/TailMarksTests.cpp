// What the ring tells the realised decay measure about the tail it carries: every sample of every
// host block, the level of what still feeds the tank, and where the stream broke, where the
// settings that shape the decay changed and how long the tail had not settled to them.

#include "realised-decay/ProcessorRig.h"

#include "engine/NimbEngine.h"
#include "engine/publishing/LightFifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace nimb;
using Marks = dsp::LightFifo::TailMarks;

namespace
{
// The ring drained run by run: each sample's marks.
struct Drained
{
    std::vector<float> tail, tankFeed, feed;
    std::vector<Marks> marks;

    void from (dsp::LightFifo& fifo)
    {
        std::vector<float> t (4096), tf (4096), f (4096);
        Marks m;
        for (int got; (got = fifo.popRun (t.data(), tf.data(), f.data(), (int) t.size(), m)) > 0;)
        {
            tail.insert (tail.end(), t.begin(), t.begin() + got);
            tankFeed.insert (tankFeed.end(), tf.begin(), tf.begin() + got);
            feed.insert (feed.end(), f.begin(), f.begin() + got);
            marks.insert (marks.end(), (size_t) got, m);
        }
    }
};
} // namespace

// A skip served while nothing new had come left the skipped blocks' records behind; enough
// blocks after it then overwrote records the reader had not reached, and samples came out with
// another block's level.
TEST (TailRing, ASkipServedWithNothingNewTakesItsRecordsAlong)
{
    dsp::LightFifo fifo;
    std::vector<float> values (dsp::LightFifo::capacity, 0.5f), out (dsp::LightFifo::capacity), levels (out.size());
    for (int i = 0; i < 100; ++i)
        fifo.push (values.data(), 1, 9.0f);
    fifo.requestSkip();
    ASSERT_EQ (fifo.pop (out.data(), levels.data(), 100), 0);

    for (int i = 0; i < dsp::LightFifo::capacity - 1; ++i)
        fifo.push (values.data(), 1, (float) (i % 7));
    ASSERT_EQ (fifo.pop (out.data(), levels.data(), dsp::LightFifo::capacity), dsp::LightFifo::capacity - 1);
    for (int i = 0; i < dsp::LightFifo::capacity - 1; ++i)
        ASSERT_EQ (levels[(size_t) i], (float) (i % 7)) << i;
}

// A run never spans a change of marks: a reader meets each break and each new state exactly
// where the producer put it.
TEST (TailRing, RunsEndWhereTheMarksChange)
{
    dsp::LightFifo fifo;
    std::vector<float> values (64, 0.25f);
    fifo.push (values.data(), 10, 0.1f, { 0, true });
    fifo.push (values.data(), 10, 0.2f, { 0, true }); // same marks: one run
    fifo.push (values.data(), 5, 0.3f, { 1, false });
    fifo.markBreak();
    fifo.push (values.data(), 7, 0.4f, { 1, false });
    fifo.push (values.data(), 3, 0.5f, { 1, true });

    Drained drained;
    drained.from (fifo);
    ASSERT_EQ (drained.marks.size(), 35u);
    const struct
    {
        int from, to;
        Marks marks;
        float lastLevel;
    } runs[] = { { 0, 20, { 0, 0, true }, 0.2f }, { 20, 25, { 0, 1, false }, 0.3f }, { 25, 32, { 1, 1, false }, 0.4f },
                 { 32, 35, { 1, 1, true }, 0.5f } };
    for (const auto& run : runs)
        for (int i = run.from; i < run.to; ++i)
        {
            EXPECT_EQ (drained.marks[(size_t) i], run.marks) << i;
            if (i == run.to - 1)
                EXPECT_EQ (drained.feed[(size_t) i], run.lastLevel) << i;
        }
}

// A host may send a block longer than it prepared for: all of it reaches the ring, and no break
// is counted for it.
TEST (TailRing, AHostBlockLongerThanPreparedReachesTheRingWhole)
{
    dsp::NimbEngine engine;
    engine.prepare (48000.0, 256);
    dsp::BlockParameters params;
    params.mix = 100.0f;
    std::vector<float> left (4096), right (4096);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = (i % 97) < 3 ? 0.5f : 0.0f;

    Drained before;
    before.from (engine.lightFifo);
    const auto breaks = engine.lightFifo.getBreakCount();
    engine.process (params, left.data(), right.data(), 4096);

    Drained drained;
    drained.from (engine.lightFifo);
    EXPECT_EQ (drained.tail.size(), 4096u);
    EXPECT_EQ (engine.lightFifo.getBreakCount(), breaks);
    for (size_t i = 0; i < drained.tail.size(); ++i)
        ASSERT_NEAR (drained.tail[i], (left[i] + right[i]) * 0.5f, 1.0e-6f) << i;
}

// Beside each sample of the tail goes what entered the tank with it: the input after the
// predelay, with nothing of the tail before it arrives. Held against each other they tell what
// the tank made of its input.
TEST (TailRing, CarriesWhatEnteredTheTankBesideTheTail)
{
    for (const auto predelayMs : { 20.0f, 300.0f })
    {
        dsp::NimbEngine engine;
        engine.prepare (48000.0, 512);
        dsp::BlockParameters params;
        params.mix = 100.0f;
        params.predelayMs = predelayMs;
        std::vector<float> left (16384), right (16384);
        constexpr int impulseAt = 100;
        left[impulseAt] = 0.5f;
        right[impulseAt] = 0.25f;
        Drained drained;
        for (size_t at = 0; at < left.size(); at += 512)
        {
            engine.process (params, left.data() + at, right.data() + at, 512);
            drained.from (engine.lightFifo);
        }
        ASSERT_EQ (drained.tankFeed.size(), left.size());

        const auto arrives = impulseAt + (int) std::lround (predelayMs * 48.0f);
        const auto loudest = std::max_element (drained.tankFeed.begin(), drained.tankFeed.end(),
                                               [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_NEAR (loudest - drained.tankFeed.begin(), arrives, 2) << predelayMs;
        EXPECT_NEAR (*loudest, 0.375f, 0.06f) << predelayMs; // the mid of the two inputs
        for (int i = 0; i < arrives - 2; ++i)
            ASSERT_EQ (drained.tankFeed[(size_t) i], 0.0f) << predelayMs << " ms, sample " << i;
        double tailBefore = 0.0, tailAfter = 0.0;
        for (size_t i = 0; i < drained.tail.size(); ++i)
            ((int) i < arrives ? tailBefore : tailAfter) += drained.tail[i] * drained.tail[i];
        EXPECT_EQ (tailBefore, 0.0) << predelayMs;
        EXPECT_GT (tailAfter, 0.0) << predelayMs;
    }
}

// Which changes start a new decay to measure (the settings mark moves), which only disturb the
// tail for a while (it is unsettled, the settings mark stays), and which touch neither; a
// compare-slot switch cuts the tail (a break). Each from a tail that has settled.
TEST (TailRing, SettingsThatShapeTheDecayStartANewOneAndOthersOnlyUnsettleIt)
{
    const struct
    {
        const char* id;
        float value;
        bool newDecay, unsettles;
    } changes[] = {
        { "size", 160.0f, true, true },        { "decay", 3.0f, true, true },       { "nimbDecay", 80.0f, true, true },
        { "nimbBloom", 60.0f, true, true },    { "nimbInterval", 2.0f, true, true }, { "decayBand3", 1.5f, true, true },
        { "predelay", 200.0f, false, true },   { "hiTone", -6.0f, false, true },    { "freeze", 1.0f, false, true },
        { "duckAmount", 60.0f, false, false }, { "mix", 80.0f, false, false },      { "width", 40.0f, false, false },
        { "bypass", 1.0f, false, false },
    };

    for (const auto& change : changes)
    {
        realised::Setting setting;
        setting.space = 7; // Nimb: its regeneration settings shape the tail too
        realised::ProcessorRig rig (setting);
        std::vector<float> left (512), right (512);
        const auto play = [&] (int blocks, Drained& drained) {
            for (int b = 0; b < blocks; ++b)
            {
                for (size_t i = 0; i < left.size(); ++i)
                    left[i] = right[i] = i % 50 == 0 ? 0.3f : 0.0f;
                rig.process (left.data(), right.data(), 512);
                drained.from (rig.processor().getLightFifo());
            }
        };
        Drained settled;
        play (60, settled);
        ASSERT_TRUE (settled.marks.back().settled) << change.id;

        rig.set (change.id, change.value);
        Drained after;
        play (10, after);
        const auto& before = settled.marks.back();
        EXPECT_EQ (after.marks.back().settings != before.settings, change.newDecay) << change.id;
        EXPECT_EQ (! after.marks.back().settled, change.unsettles) << change.id;
        EXPECT_EQ (after.marks.back().breaks, before.breaks) << change.id;
    }

    // A slot switch fades the wet signal out and clears the tail: the stream breaks there.
    realised::Setting setting;
    realised::ProcessorRig rig (setting);
    std::vector<float> left (512, 0.1f), right (512, 0.1f);
    const auto play = [&] (Drained& drained) {
        for (int b = 0; b < 20; ++b)
        {
            rig.process (left.data(), right.data(), 512);
            drained.from (rig.processor().getLightFifo());
        }
    };
    Drained settled, after;
    play (settled);
    rig.processor().setActiveSlot (true);
    play (after);
    EXPECT_GT (after.marks.back().breaks, settled.marks.back().breaks);
}
