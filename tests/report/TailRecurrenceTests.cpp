// Whether the same modes ring through each network space's tail, measured
// as the report measures it beside the free peers: sixteen looks (eight
// impulses at irregular times into both inputs, both outputs), wet only,
// flat contour. A space whose persistence rises above its recorded figure by
// more than chance has started to stamp a colour on its tails.

#include "engine/NimbEngine.h"
#include "report/TailMeasures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace nimb;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

std::vector<std::vector<float>> impulseLooks (const dsp::BlockParameters& params)
{
    constexpr double kImpulseSeconds[8] = { 0.5, 3.1, 5.9, 8.4, 11.3, 13.9, 16.6, 19.2 };
    constexpr double kLookSeconds = 1.25;
    const auto total = (std::size_t) (21.0 * kRate / kBlock) * kBlock;
    std::vector<float> left (total), right (total);
    for (const double t : kImpulseSeconds)
        left[(std::size_t) (t * kRate)] = right[(std::size_t) (t * kRate)] = 1.0f;

    auto engine = std::make_unique<dsp::NimbEngine>();
    engine->prepare (kRate, kBlock);
    for (std::size_t start = 0; start < total; start += kBlock)
        engine->process (params, left.data() + start, right.data() + start, kBlock);

    std::vector<std::vector<float>> looks;
    for (const double t : kImpulseSeconds)
        for (const auto* channel : { &left, &right })
        {
            const auto from = channel->begin() + (long) (t * kRate);
            looks.emplace_back (from, from + (long) (kLookSeconds * kRate));
        }
    return looks;
}
} // namespace

TEST (TailRecurrence, NoNetworkSpaceRingsTheSameModesLongerThanRecorded)
{
    const struct
    {
        const char* label;
        int space;
        float decay, bloom;
        double recorded;
    } cases[] = {
        // Recorded once the bloom's diffused signal stopped sharing the dry
        // one's sign on every line, each side was diffused on its own and
        // the small spaces' lines moved twice as far; before, 0.18 to 0.25
        // for the large spaces, 0.39 to 0.42 for the small ones at BLOOM 50
        // and 0.48 to 0.53 at BLOOM 100.
        { "Hall 2 s", 0, 2.0f, 50.0f, 0.11 },       { "Chamber 2 s", 1, 2.0f, 50.0f, 0.08 },
        { "Cathedral 2 s", 5, 2.0f, 50.0f, 0.04 },  { "Nimb 2 s", 7, 2.0f, 50.0f, 0.08 },
        { "Room 1 s, BLOOM 0", 3, 1.0f, 0.0f, 0.25 }, { "Room 1 s", 3, 1.0f, 50.0f, 0.27 },
        { "Room 1 s, BLOOM 100", 3, 1.0f, 100.0f, 0.26 }, { "Room 2 s", 3, 2.0f, 50.0f, 0.24 },
        { "Ambience 1 s, BLOOM 0", 4, 1.0f, 0.0f, 0.23 }, { "Ambience 1 s", 4, 1.0f, 50.0f, 0.24 },
        { "Ambience 1 s, BLOOM 100", 4, 1.0f, 100.0f, 0.23 }, { "Ambience 2 s", 4, 2.0f, 50.0f, 0.20 },
        // Below a second of decay the loops' allpasses soften with the
        // decay; before, 0.32 to 0.34 at 0.5 s for every BLOOM.
        { "Room 0.5 s", 3, 0.5f, 50.0f, 0.23 },           { "Ambience 0.5 s", 4, 0.5f, 50.0f, 0.22 },
        { "Room 0.5 s, BLOOM 100", 3, 0.5f, 100.0f, 0.25 }, { "Ambience 0.7 s", 4, 0.7f, 50.0f, 0.23 },
    };
    for (const auto& c : cases)
    {
        dsp::BlockParameters params;
        params.space = c.space;
        params.decay = c.decay;
        params.bloom = c.bloom;
        params.mix = 100.0f;
        params.earlyLate = 100.0f;
        params.predelayMs = 0.0f;
        const auto measured = report::measureModeRecurrence (impulseLooks (params), kRate);
        std::printf ("[ measured ] %-24s persistence %.2f, residual colouration %.1f dB\n", c.label, measured.persistence,
                     measured.residualColourationDb);
        EXPECT_LE (measured.persistence, c.recorded + 2.0 * report::kChanceModePersistence) << c.label;
    }
}
