#include "EngineRender.h"

#include "analysis/DecayAnalysis.h"

#include "engine/NimbEngine.h"
#include "engine/spaces/NonlinEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace nimb::report
{

dsp::BlockParameters lateOnlyParameters (int space)
{
    dsp::BlockParameters params;
    params.space = space;
    params.mix = 100.0f;
    params.earlyLate = 100.0f;
    params.predelayMs = 0.0f;
    return params;
}

dsp::BlockParameters contourParameters (int space, const Contour& contour)
{
    auto params = lateOnlyParameters (space);
    params.decay = contour.decaySeconds;
    params.bandRatio = contour.bandRatios;
    return params;
}

double impulseSecondsFor (const Contour& contour, double maxSeconds)
{
    return std::min (maxSeconds, contour.longestSeconds() * 1.3 + 0.5);
}

namespace
{
// The multitap's taps glide towards a new window at a twentieth of real time
// from the 0.4 s window they start with, so a long window is reached only
// after many seconds. They move only while the wet path runs, which quiet
// noise (-100 dBFS) keeps it doing; a final stretch of silence longer than
// the multitap's lines clears the noise out again.
double multitapArrivalSeconds (const dsp::BlockParameters& params)
{
    const double window = std::clamp (params.decay, 0.06f, 1.2f) * std::clamp (params.size * 0.01f, 0.5f, 2.0f);
    return 20.0 * std::abs (window - 0.4) + 0.5;
}
} // namespace

namespace
{
std::vector<std::vector<float>> renderResponses (const dsp::BlockParameters& params, double sampleRate, double seconds,
                                                 int count, Settling settling, bool eachSide);
} // namespace

std::vector<float> renderImpulseResponse (const dsp::BlockParameters& params, double sampleRate, double seconds,
                                          Settling settling)
{
    return std::move (renderResponses (params, sampleRate, seconds, 1, settling, false).front());
}

std::vector<std::vector<float>> renderImpulseResponses (const dsp::BlockParameters& params, double sampleRate,
                                                        double seconds, int count)
{
    return renderResponses (params, sampleRate, seconds, std::max (1, count), Settling::untilSteady, true);
}

namespace
{
std::vector<std::vector<float>> renderResponses (const dsp::BlockParameters& params, double sampleRate, double seconds,
                                                 int count, Settling settling, bool eachSide)
{
    auto engine = std::make_unique<dsp::NimbEngine>();
    engine->prepare (sampleRate, kBlockSize);
    std::vector<float> left (kBlockSize), right (kBlockSize);
    std::mt19937 random (11);
    std::normal_distribution<float> quietNoise (0.0f, 1.0e-5f);

    enum class Feed { silence, quietNoise, impulse, leftImpulse, rightImpulse };
    const auto runBlock = [&] (Feed feed) {
        for (int i = 0; i < kBlockSize; ++i)
        {
            left[(std::size_t) i] = feed == Feed::quietNoise ? quietNoise (random) : 0.0f;
            right[(std::size_t) i] = feed == Feed::quietNoise ? quietNoise (random) : 0.0f;
        }
        if (feed == Feed::impulse || feed == Feed::leftImpulse)
            left[0] = 1.0f;
        if (feed == Feed::impulse || feed == Feed::rightImpulse)
            right[0] = 1.0f;
        engine->process (params, left.data(), right.data(), kBlockSize);
    };
    const auto blocksIn = [sampleRate] (double s) { return static_cast<int> (std::lround (s * sampleRate / kBlockSize)); };

    if (params.space == kNonlinSpace && settling == Settling::untilSteady)
    {
        for (int b = blocksIn (multitapArrivalSeconds (params)); b > 0; --b)
            runBlock (Feed::quietNoise);
        for (int b = blocksIn (dsp::NonlinEngine::kLongestWindowSeconds + 0.2); b > 0; --b)
            runBlock (Feed::silence);
    }
    else
    {
        // About a second: every ramp has arrived and the first decay solves
        // are applied, while the late field has not yet fallen asleep.
        for (int b = blocksIn (1.07); b > 0; --b)
            runBlock (Feed::silence);
    }

    const int blocks = static_cast<int> (std::ceil (seconds * sampleRate / kBlockSize));
    std::vector<std::vector<float>> responses;
    for (int r = 0; r < count; ++r)
    {
        // Each side's input reaches the modes with other weights and each
        // output hears them with other signs, so the low modes, which the
        // modulation barely moves, beat differently in each response.
        const Feed impulse = ! eachSide ? Feed::impulse : (r % 2 == 0 ? Feed::leftImpulse : Feed::rightImpulse);
        std::vector<float> mid, leftOut, rightOut;
        for (auto b = analysis::ensemblePauseBlocks (r, sampleRate, kBlockSize); b > 0; --b)
            runBlock (Feed::silence);
        for (int b = 0; b < blocks; ++b)
        {
            runBlock (b == 0 ? impulse : Feed::silence);
            for (int i = 0; i < kBlockSize; ++i)
            {
                if (eachSide)
                {
                    leftOut.push_back (left[(std::size_t) i]);
                    rightOut.push_back (right[(std::size_t) i]);
                }
                else
                {
                    mid.push_back ((left[(std::size_t) i] + right[(std::size_t) i]) * 0.5f);
                }
            }
        }
        if (eachSide)
        {
            responses.push_back (std::move (leftOut));
            responses.push_back (std::move (rightOut));
        }
        else
        {
            responses.push_back (std::move (mid));
        }
    }
    return responses;
}
} // namespace

} // namespace nimb::report
