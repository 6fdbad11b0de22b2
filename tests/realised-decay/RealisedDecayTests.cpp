// The display's live decay measure: on the real processor's wet signal against the offline node
// measure of the same signal, on the demo phrase, and where it must stay silent. A few cases of
// the grid; nimb-realised-decay measures all of it.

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

TEST (RealisedDecay, AgreesWithTheOfflineNodeMeasureOfTheSameTailsAfterFourNoiseBursts)
{
    // Each space once, each rate once, both DECAY extremes, each contour. `shown` lists the
    // nodes that must show a figure after the four decays: a short decay gives the narrow low
    // bands too few independent fluctuations to be sure of.
    const struct
    {
        realised::Setting setting;
        std::vector<int> shown;
    } cases[] = {
        { setting (0, 44100.0, 2.0f, flat, "flat"), { 1, 2, 3, 4, 5 } },
        { setting (1, 48000.0, 0.5f, flat, "flat"), { 2, 3, 4, 5 } },
        { setting (2, 96000.0, 2.0f, dark, "dark"), { 0, 1, 2, 3, 4, 5 } },
        { setting (3, 192000.0, 10.0f, brightMiddle, "bright middle"), { 0, 1, 2, 3, 4, 5 } },
        { setting (4, 48000.0, 2.0f, brightMiddle, "bright middle"), { 1, 2, 3, 4, 5 } },
        { setting (5, 44100.0, 2.0f, dark, "dark"), { 0, 1, 2, 3 } },
        { setting (7, 96000.0, 2.0f, flat, "flat"), { 1, 2, 3, 4, 5 } },
    };

    for (const auto& c : cases)
    {
        const auto outcome = realised::runNoiseBursts (c.setting, 4);
        SCOPED_TRACE (realised::formatComparison (c.setting, outcome));
        ASSERT_EQ (outcome.freeDecays, 4);

        for (const auto band : c.shown)
        {
            EXPECT_TRUE (outcome.live[(size_t) band].shown().has_value()) << "node " << band;
        }

        for (int band = 0; band < realised::numBands; ++band)
        {
            if (! outcome.live[(size_t) band].shown())
                continue;
            EXPECT_LE (std::abs (realised::disagreementPercent (outcome, band)), tolerancePercent (band)) << "node " << band;
        }
    }
}

// The phrase's last sound, the chord, is the only one whose tail runs free for long: at a long
// DECAY it carries the middle bands (the vowel's tail above them); at a short one the bands that
// only the drum or the vowel reached, whose decays the next sound cut short, stay empty.
TEST (RealisedDecay, ShowsTheMiddleBandsAfterTheDemoPhraseAndNothingForMaskedDecays)
{
    {
        const auto s = setting (0, 48000.0, 5.0f, flat, "flat");
        const auto outcome = realised::runDemoPhrase (s);
        SCOPED_TRACE (realised::formatComparison (s, outcome));
        for (const int band : { 1, 2, 3, 4 })
        {
            ASSERT_TRUE (outcome.live[(size_t) band].shown().has_value()) << "node " << band;
            EXPECT_LE (std::abs (realised::disagreementPercent (outcome, band)), 10.0) << "node " << band;
        }
    }
    {
        const auto s = setting (0, 48000.0, 2.0f, flat, "flat");
        const auto outcome = realised::runDemoPhrase (s);
        SCOPED_TRACE (realised::formatComparison (s, outcome));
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

    // Long enough for the narrowest band to be sure after three.
    decays.play (4.0, 3, feed);
    for (int band = 0; band < ui::RealisedDecayMeasure::numBands; ++band)
    {
        const auto shown = measure.reading (band).shown();
        ASSERT_TRUE (shown.has_value()) << "node " << band;
        EXPECT_NEAR (*shown, 4.0, 4.0 * tolerancePercent (band) / 100.0) << "node " << band;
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
