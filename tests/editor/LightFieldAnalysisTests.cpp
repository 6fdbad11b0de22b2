// The decay-contour display's analysis without a component: the transform, the 112 logarithmic
// bins, the smoothing, draining the ring, and rates the processor may not know yet.

#include "LightFieldTestKit.h"

#include "editor/analysis/LightFieldAnalysis.h"
#include "editor/analysis/LightRingReader.h"
#include "editor/analysis/RealisedDecayMeasure.h"
#include "engine/publishing/LightFifo.h"

#include <gtest/gtest.h>

namespace
{
using nimb::ui::LightFieldAnalysis;
using nimb::lightfieldtest::sine;

// The amplitude that puts a sine at `hz` well inside the display's 58 dB range: the display tilts
// its levels by 4.5 dB per octave around 1 kHz, so lower tones need more.
float unclampedAmplitude (double hz)
{
    const auto tilt = 4.5 * std::log2 (hz / 1000.0);
    return (float) std::pow (10.0, (-45.0 - tilt) / 20.0);
}

// One display frame as the display runs it: its ring reader drains the ring into the analysis
// (and the decay measure), then the analysis runs. Returns the samples drained.
struct DisplayFrames
{
    int run (LightFieldAnalysis& analysis, nimb::dsp::LightFifo& fifo, double rate)
    {
        const auto drained = reader.drain (fifo, analysis, measure);
        analysis.analyse (rate);
        return drained;
    }

    nimb::ui::LightRingReader reader;
    nimb::ui::RealisedDecayMeasure measure;
};

// Feeds `frames` display frames of a continuous sine at 60 frames a second through a ring.
void feedSine (LightFieldAnalysis& analysis, double hz, double rate, float amplitude, int frames)
{
    nimb::dsp::LightFifo fifo;
    DisplayFrames display;
    const auto perFrame = (int) std::ceil (rate / 60.0);
    long long position = 0;

    for (int f = 0; f < frames; ++f)
    {
        const auto block = sine (hz, rate, amplitude, perFrame, position);
        position += perFrame;
        ASSERT_EQ (fifo.push (block.data(), perFrame), perFrame);
        display.run (analysis, fifo, rate);
    }
}

struct Tone
{
    double hz;
    double rate;
};

void PrintTo (const Tone& tone, std::ostream* os)
{
    *os << tone.hz << " Hz at " << tone.rate << " Hz";
}

class LightFieldAnalysisTone : public ::testing::TestWithParam<Tone> {};

TEST_P (LightFieldAnalysisTone, LightsTheBinThatHoldsItAndItsNeighboursFallAway)
{
    const auto [hz, rate] = GetParam();
    auto analysis = std::make_unique<LightFieldAnalysis>();
    feedSine (*analysis, hz, rate, unclampedAmplitude (hz), 20);

    const auto& levels = analysis->displayedLevels();
    const auto bin = LightFieldAnalysis::binNearestTo (hz);
    const auto peak = analysis->largestDisplayedLevel();

    EXPECT_GT (levels[(size_t) bin], 0.3f);
    EXPECT_GE (levels[(size_t) bin], 0.9f * peak) << "the tone's own bin is (nearly) the brightest";

    // Two octaves away and beyond, the tone has fallen by more than 17 dB (0.3 of the range).
    for (int i = 0; i < LightFieldAnalysis::numBins; ++i)
    {
        const auto centre = LightFieldAnalysis::binCentreHz (i);
        if (centre >= hz * 4.0 || centre <= hz / 4.0)
        {
            EXPECT_LT (levels[(size_t) i], levels[(size_t) bin] - 0.3f) << "bin " << i << " at " << centre << " Hz";
        }
    }

    // And the tone's neighbourhood falls away on either side of the peak.
    const auto oneOctaveUp = LightFieldAnalysis::binNearestTo (hz * 2.0);
    if (hz * 2.0 < 18000.0 && rate / 2048.0 < hz / 2.0)
    {
        EXPECT_LT (levels[(size_t) oneOctaveUp], levels[(size_t) bin]);
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndTones, LightFieldAnalysisTone,
                          ::testing::Values (Tone { 100.0, 44100.0 }, Tone { 1000.0, 44100.0 }, Tone { 10000.0, 44100.0 },
                                             Tone { 100.0, 48000.0 }, Tone { 1000.0, 48000.0 }, Tone { 10000.0, 48000.0 },
                                             Tone { 100.0, 96000.0 }, Tone { 1000.0, 96000.0 }, Tone { 10000.0, 96000.0 },
                                             Tone { 100.0, 192000.0 }, Tone { 1000.0, 192000.0 }, Tone { 10000.0, 192000.0 }),
                          [] (const ::testing::TestParamInfo<Tone>& info) {
                              return std::to_string ((int) info.param.hz) + "HzAt" + std::to_string ((int) info.param.rate);
                          });

TEST (LightFieldAnalysis, SilenceLightsNothing)
{
    auto analysis = std::make_unique<LightFieldAnalysis>();
    feedSine (*analysis, 1000.0, 48000.0, 0.0f, 10);

    for (const auto level : analysis->displayedLevels())
        EXPECT_EQ (level, 0.0f);
    EXPECT_EQ (analysis->largestDisplayedLevel(), 0.0f);
}

TEST (LightFieldAnalysis, LevelsArePowersNotMagnitudes)
{
    // Doubling the amplitude raises the power by 6.02 dB, 6.02 / 58 of the display's range; from
    // magnitudes it would be half that.
    const auto level = [] (float amplitude) {
        auto analysis = std::make_unique<LightFieldAnalysis>();
        feedSine (*analysis, 1000.0, 48000.0, amplitude, 40);
        return analysis->targetLevels()[(size_t) LightFieldAnalysis::binNearestTo (1000.0)];
    };

    const auto quiet = level (0.0005f);
    const auto loud = level (0.001f);
    ASSERT_GT (quiet, 0.05f);
    ASSERT_LT (loud, 0.95f);
    EXPECT_NEAR (loud - quiet, 6.0206 / 58.0, 0.003);
}

TEST (LightFieldAnalysis, ABurstLongerThanOneDrainChunkIsNotLost)
{
    // 192 kHz with the display ticking at the 30 Hz fallback: 6,400 new samples per frame. Every
    // frame takes them all, the window shows the newest, and the ring never overflows.
    constexpr double rate = 192000.0;
    constexpr int perFrame = 6400;
    nimb::dsp::LightFifo fifo;
    DisplayFrames display;
    auto analysis = std::make_unique<LightFieldAnalysis>();
    long long position = 0;

    for (int frame = 0; frame < 40; ++frame)
    {
        // Silence, except a tone in the last 2,048 samples of every fifth frame.
        std::vector<float> block ((size_t) perFrame, 0.0f);
        if (frame % 5 == 4)
        {
            const auto tone = sine (1000.0, rate, unclampedAmplitude (1000.0), 2048, position + perFrame - 2048);
            std::copy (tone.begin(), tone.end(), block.end() - 2048);
        }
        position += perFrame;

        ASSERT_EQ (fifo.push (block.data(), perFrame), perFrame) << "the ring overflowed at frame " << frame;
        EXPECT_EQ (display.run (*analysis, fifo, rate), perFrame);
        EXPECT_EQ (fifo.getNumReady(), 0);
        EXPECT_EQ (analysis->samplesAnalysedLastFrame(), perFrame);

        const auto lit = analysis->targetLevels()[(size_t) LightFieldAnalysis::binNearestTo (1000.0)];
        if (frame % 5 == 4)
        {
            EXPECT_GT (lit, 0.3f) << "the burst at the end of frame " << frame << " reached the transform";
        }
        else
        {
            EXPECT_EQ (lit, 0.0f) << "frame " << frame;
        }
    }
}

TEST (LightFieldAnalysis, AFullRingIsTakenInOneFrame)
{
    nimb::dsp::LightFifo fifo;
    const auto tone = sine (1000.0, 96000.0, unclampedAmplitude (1000.0), nimb::dsp::LightFifo::capacity - 1);
    ASSERT_EQ (fifo.push (tone.data(), (int) tone.size()), (int) tone.size());

    auto analysis = std::make_unique<LightFieldAnalysis>();
    DisplayFrames display;
    EXPECT_EQ (display.run (*analysis, fifo, 96000.0), (int) tone.size());
    EXPECT_EQ (fifo.getNumReady(), 0);
    EXPECT_GT (analysis->targetLevels()[(size_t) LightFieldAnalysis::binNearestTo (1000.0)], 0.3f);
}

TEST (LightFieldAnalysis, FramesWithoutSamplesLetTheLightFall)
{
    auto analysis = std::make_unique<LightFieldAnalysis>();
    feedSine (*analysis, 1000.0, 48000.0, unclampedAmplitude (1000.0), 20);
    const auto bin = (size_t) LightFieldAnalysis::binNearestTo (1000.0);
    const auto before = analysis->smoothedLevels()[bin];

    nimb::dsp::LightFifo empty;
    DisplayFrames display;
    display.run (*analysis, empty, 48000.0);
    EXPECT_FLOAT_EQ (analysis->smoothedLevels()[bin], before * 0.94f);
}

TEST (LightFieldAnalysis, AnUnknownRateGivesNoSpectrumAndNoFault)
{
    auto analysis = std::make_unique<LightFieldAnalysis>();
    const auto tone = sine (1000.0, 48000.0, 0.5f, 4096);

    for (const auto rate : { 0.0, -48000.0, std::nan (""), std::numeric_limits<double>::infinity() })
    {
        analysis->append (tone.data(), (int) tone.size());
        analysis->analyse (rate);
        EXPECT_EQ (analysis->builtForRate(), 0.0);
        EXPECT_EQ (analysis->largestDisplayedLevel(), 0.0f);
    }

    // Once the rate is known the same window lights at once.
    analysis->append (tone.data(), (int) tone.size());
    analysis->analyse (48000.0);
    EXPECT_EQ (analysis->builtForRate(), 48000.0);
    EXPECT_GT (analysis->largestDisplayedLevel(), 0.3f);
}

TEST (LightFieldAnalysis, BinsStayInsideTheTransformAtEveryRate)
{
    auto analysis = std::make_unique<LightFieldAnalysis>();
    const std::vector<float> one (1, 0.0f);

    for (const auto rate : { 1.0, 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 1.0e9 })
    {
        analysis->append (one.data(), 1);
        analysis->analyse (rate);
        ASSERT_EQ (analysis->builtForRate(), rate);

        for (int i = 0; i < LightFieldAnalysis::numBins; ++i)
        {
            EXPECT_GE (analysis->firstFftBin (i), 1);
            EXPECT_LE (analysis->firstFftBin (i), analysis->lastFftBin (i));
            EXPECT_LE (analysis->lastFftBin (i), 1023);
        }
    }

    // At 48 kHz the bins follow the Part's edges: 30 Hz to 18 kHz, geometric means between centres.
    analysis->append (one.data(), 1);
    analysis->analyse (48000.0);
    EXPECT_EQ (analysis->firstFftBin (0), 1);
    EXPECT_EQ (analysis->lastFftBin (111), (int) (18000.0 * 2048.0 / 48000.0));
    EXPECT_NEAR (LightFieldAnalysis::binCentreHz (0), 30.0, 1e-9);
    EXPECT_NEAR (LightFieldAnalysis::binCentreHz (111), 18000.0, 1e-6);
}

TEST (LightFieldAnalysis, TheRateIsFollowedWhenItMovesByMoreThanOneHertz)
{
    auto analysis = std::make_unique<LightFieldAnalysis>();
    analysis->analyse (48000.0);
    analysis->analyse (48000.9);
    EXPECT_EQ (analysis->builtForRate(), 48000.0);
    analysis->analyse (44100.0);
    EXPECT_EQ (analysis->builtForRate(), 44100.0);
}
} // namespace
