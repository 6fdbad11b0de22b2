/*
 * Measures the node decays of a setting's impulse responses, to set beside what the display shows.
 * The setting is made wet only and run through a processor rig in blocks of the host size. After a
 * second of silence, `impulses` single-sample impulses are played, alternating left and right,
 * each after an ensemble pause and each followed by a fixed span of blocks. Both output channels
 * of every run are kept, so the analysis receives twice as many responses as impulses.
 */
#include "realised-decay/ImpulseTruth.h"

#include "realised-decay/ProcessorRig.h"

#include "Parameters.h"

#include <algorithm>
#include <cmath>

namespace nimb::realised
{
namespace
{
// Even-numbered impulses go into the left input and odd ones into the right, so each side is
// excited twice.
constexpr int impulses = 4;

// The responses are the tail as the plug-in sounds it on its own: all wet, nothing held.
Setting wetOnly (Setting setting)
{
    // The overrides are appended after the setting's own extras; mix is set to 100 and the other
    // three to 0.
    for (const auto* id : { "mix", "duckAmount", "freeze", "bypass" })
        setting.extra.push_back ({ id, std::string (id) == "mix" ? 100.0f : 0.0f });
    return setting;
}
} // namespace

nimb::analysis::NodeDecays impulseTruth (const Setting& setting)
{
    const auto wet = wetOnly (setting);
    ProcessorRig rig (wet);
    const auto block = setting.hostBlock;
    std::vector<float> left ((size_t) block), right ((size_t) block);
    const auto run = [&] (float inLeft, float inRight) {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        left[0] = inLeft;
        right[0] = inRight;
        rig.process (left.data(), right.data(), block);
    };

    // A second of silence: the settings' ramps and the decay solver settle.
    for (int b = (int) (setting.rate / block); b > 0; --b)
        run (0.0f, 0.0f);

    const auto predelaySeconds = wet.extraOr (nimb::param::predelay.toStdString(), 20.0f) / 1000.0;
    // Each response spans predelay + 0.9 × the longest band + 0.5 s. With 20 ms and 3 s that is
    // 3.22 s; at 48 kHz in 512-sample blocks, 301.9 rounds up to 302 blocks.
    const auto seconds = predelaySeconds + 0.9 * setting.longestSeconds() + 0.5;
    const auto blocks = (int) std::ceil (seconds * setting.rate / block);

    std::vector<std::vector<float>> responses;
    for (int i = 0; i < impulses; ++i)
    {
        std::vector<float> outLeft, outRight;
        for (auto b = nimb::analysis::ensemblePauseBlocks (i, setting.rate, block); b > 0; --b)
            run (0.0f, 0.0f);
        for (int b = 0; b < blocks; ++b)
        {
            // The impulse is the first sample of the first block only. `run` clears both buffers
            // before each block, so every later block is pure silence.
            run (b == 0 && i % 2 == 0 ? 1.0f : 0.0f, b == 0 && i % 2 == 1 ? 1.0f : 0.0f);
            outLeft.insert (outLeft.end(), left.begin(), left.end());
            outRight.insert (outRight.end(), right.begin(), right.end());
        }
        responses.push_back (std::move (outLeft));
        responses.push_back (std::move (outRight));
    }
    return nimb::analysis::analyseNodeDecays (responses, setting.rate, 0);
}

// 0 stands for "no figure" when the fit never reached the level it needs; callers test for a
// positive value.
double truthSeconds (const nimb::analysis::NodeDecays& truth, int band)
{
    const auto& node = truth.nodes[(size_t) band];
    return node.fit == nimb::analysis::DecayFit::notReached ? 0.0 : node.rt60Seconds;
}
} // namespace nimb::realised
