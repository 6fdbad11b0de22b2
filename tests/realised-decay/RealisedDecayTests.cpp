// The display's live decay measure: on the real processor's tail against the node decays of
// impulse responses rendered with the same settings, on the demo phrase, and where it must stay
// silent. A few cases of the grid; nimb-realised-decay measures all of it.

#include "realised-decay/ImpulseTruth.h"
#include "realised-decay/RealisedDecayRun.h"

#include "editor/analysis/LightFieldAnalysis.h"
#include "editor/analysis/LightRingReader.h"
#include "editor/analysis/RealisedDecayMeasure.h"
#include "engine/publishing/LightFifo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace nimb;

namespace
{
constexpr realised::Contour flat { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
constexpr realised::Contour dark { 2.0f, 1.5f, 1.0f, 0.7f, 0.5f, 0.3f };
constexpr realised::Contour brightMiddle { 0.6f, 0.8f, 1.2f, 1.4f, 1.0f, 0.7f };

realised::Setting setting (int space, double rate, float decay, const realised::Contour& contour, const char* name)
{
    realised::Setting s;
    s.space = space;
    s.rate = rate;
    s.decaySeconds = decay;
    s.contour = contour;
    s.contourName = name;
    return s;
}

double tolerancePercent (int band) { return band == 0 || band == 5 ? 10.0 : 5.0; }

// Bursts of white noise, each decaying exponentially at `seconds` (60 dB) into silence, with the
// dry level beside them as the engine publishes it: the burst's peak, then nothing.
struct SyntheticDecays
{
    double rate = 48000.0;
    std::mt19937 random { 7 };

    void play (double seconds, int decays, const std::function<void (const float*, const float*, int)>& feed)
    {
        std::normal_distribution<float> noise (0.0f, 0.1f);
        const auto burst = (int) (0.4 * rate), tail = (int) (seconds * 55.0 / 60.0 * rate);
        std::vector<float> wet ((size_t) (burst + tail)), dry (wet.size());
        for (int d = 0; d < decays; ++d)
        {
            for (int i = 0; i < burst + tail; ++i)
            {
                const auto t = i < burst ? 0.0 : (i - burst) / rate;
                wet[(size_t) i] = noise (random) * (float) std::pow (10.0, -3.0 * t / seconds);
                dry[(size_t) i] = i < burst ? 0.5f : 0.0f;
            }
            for (int done = 0; done < (int) wet.size(); done += 800)
                feed (wet.data() + done, dry.data() + done, std::min (800, (int) wet.size() - done));
        }
    }
};
} // namespace

namespace
{
double truthPercent (const realised::Outcome& outcome, const nimb::analysis::NodeDecays& truth, int band)
{
    return 100.0 * (*outcome.live[(size_t) band].seconds / realised::truthSeconds (truth, band) - 1.0);
}
} // namespace

TEST (RealisedDecay, AgreesWithTheImpulseResponsesAfterFourNoiseBursts)
{
    // Each space once, each rate once, both DECAY extremes, each contour. `shown` lists the
    // nodes that must show a figure after the four decays: a short decay gives the narrow low
    // bands too few independent fluctuations to be sure of, and a shaped contour bends some
    // bands' decays more than four of them can pin down.
    const struct
    {
        realised::Setting setting;
        std::vector<int> shown;
    } cases[] = {
        { setting (0, 44100.0, 2.0f, flat, "flat"), { 2, 3, 4, 5 } },
        { setting (1, 48000.0, 0.5f, flat, "flat"), { 4, 5 } },
        { setting (2, 96000.0, 2.0f, dark, "dark"), { 3, 4, 5 } },
        { setting (3, 192000.0, 10.0f, brightMiddle, "bright middle"), { 2, 3, 4, 5 } },
        { setting (4, 48000.0, 2.0f, brightMiddle, "bright middle"), { 2, 3, 4, 5 } },
        { setting (5, 44100.0, 2.0f, dark, "dark"), { 3 } },
        { setting (7, 96000.0, 2.0f, flat, "flat"), { 2, 3, 4, 5 } },
    };

    for (const auto& c : cases)
    {
        const auto outcome = realised::runNoiseBursts (c.setting, 4);
        const auto truth = realised::impulseTruth (c.setting);
        SCOPED_TRACE (realised::formatComparison (c.setting, outcome) + nimb::analysis::formatNodeTable (truth));
        ASSERT_EQ (outcome.freeDecays, 4);

        for (const auto band : c.shown)
        {
            EXPECT_TRUE (outcome.live[(size_t) band].shown().has_value()) << "node " << band;
        }

        for (int band = 0; band < realised::numBands; ++band)
        {
            if (! outcome.live[(size_t) band].shown())
                continue;
            ASSERT_GT (realised::truthSeconds (truth, band), 0.0) << "node " << band;
            EXPECT_LE (std::abs (truthPercent (outcome, truth, band)), tolerancePercent (band)) << "node " << band;
        }
    }
}

// The phrase's last sound, the chord, is the only one whose tail runs free for long, and its
// own bands hold a few tones; the bands above it hold only the later part of the vowel's decay,
// whose early part the chord masked. Neither is one to be sure of after one phrase: at a long
// DECAY as at a short one, a figure may show only where it agrees with the impulse responses,
// and the bands that only the drum or the vowel reached stay empty.
TEST (RealisedDecay, ShowsNothingUnsureAfterTheDemoPhraseAndNothingForMaskedDecays)
{
    for (const auto decay : { 5.0f, 2.0f })
    {
        const auto s = setting (0, 48000.0, decay, flat, "flat");
        const auto outcome = realised::runDemoPhrase (s);
        const auto truth = realised::impulseTruth (s);
        SCOPED_TRACE (realised::formatComparison (s, outcome) + nimb::analysis::formatNodeTable (truth));
        for (int band = 0; band < realised::numBands; ++band)
            if (outcome.live[(size_t) band].shown())
                EXPECT_LE (std::abs (truthPercent (outcome, truth, band)), 10.0) << "node " << band;
        if (decay == 2.0f)
            for (const int band : { 0, 3, 4, 5 })
                EXPECT_FALSE (outcome.live[(size_t) band].shown().has_value()) << "node " << band;
    }
}

// Steady tones give nothing to measure, not even a pair beating in its band, whose level falls
// deep and rises again every beat.
TEST (RealisedDecay, NeverMeasuresASteadySine)
{
    const struct
    {
        double hz, beatHz;
    } tones[] = { { 63.0, 0.0 }, { 700.0, 0.0 }, { 5000.0, 0.0 }, { 245.0, 1.0 }, { 2049.0, 0.5 } };

    for (const auto& tone : tones)
    {
        const auto s = setting (0, 48000.0, 2.0f, flat, "flat");
        const auto outcome = realised::runSteadySine (s, tone.hz, 8.0, tone.beatHz);
        for (int band = 0; band < realised::numBands; ++band)
            EXPECT_EQ (outcome.live[(size_t) band].decays, 0) << tone.hz << " Hz beating at " << tone.beatHz << " Hz, node " << band;
    }
}

// Known decays, fed as the display feeds them: every band finds them; while suspended nothing
// shows and nothing counts; a decay the ring broke in the middle of is not counted.
TEST (RealisedDecay, FindsKnownDecaysShowsNoneWhileSuspendedAndDropsADecayTheRingBroke)
{
    ui::RealisedDecayMeasure measure;
    measure.setSampleRate (48000.0);
    SyntheticDecays decays;
    const auto feed = [&] (const float* wet, const float* dry, int n) { measure.append (wet, dry, n); };

    // Long enough for every band above the lowest two to be sure after three; those two, a few
    // tens of hertz wide, hold too few independent fluctuations in three decays to be sure of.
    decays.play (4.0, 3, feed);
    for (int band = 0; band < ui::RealisedDecayMeasure::numBands; ++band)
    {
        const auto reading = measure.reading (band);
        ASSERT_TRUE (reading.seconds.has_value()) << "node " << band;
        if (band >= 2)
            EXPECT_TRUE (reading.shown().has_value()) << "node " << band;
        EXPECT_NEAR (*reading.seconds, 4.0, 4.0 * std::max (tolerancePercent (band) / 100.0, 2.0 * reading.relativeSpread)) << "node " << band;
    }

    measure.setSuspended (true);
    decays.play (1.0, 2, feed);
    for (int band = 0; band < ui::RealisedDecayMeasure::numBands; ++band)
        EXPECT_FALSE (measure.reading (band).seconds.has_value()) << "node " << band;

    measure.setSuspended (false);
    for (int band = 0; band < ui::RealisedDecayMeasure::numBands; ++band)
    {
        EXPECT_EQ (measure.reading (band).decays, 3) << "node " << band;
        EXPECT_NEAR (measure.reading (band).seconds.value_or (0.0), 4.0, 4.0 * tolerancePercent (band) / 100.0) << "node " << band;
    }

    // Through the ring: the stream restarts half way down a decay.
    dsp::LightFifo fifo;
    ui::LightFieldAnalysis light;
    ui::LightRingReader reader;
    int fed = 0;
    decays.play (4.0, 1, [&] (const float* wet, const float* dry, int n) {
        fifo.push (wet, n, dry[n - 1]);
        if ((fed += n) == 2 * 48000)
            fifo.requestSkip();
        reader.drain (fifo, light, measure);
    });
    for (int band = 0; band < ui::RealisedDecayMeasure::numBands; ++band)
        EXPECT_EQ (measure.reading (band).decays, 3) << "node " << band;
}
