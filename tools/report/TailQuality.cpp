/*
 * Renders stereo impulse responses of the engine and of peer plug-ins at fixed settings, then
 * reduces them to TailFigures and build-up rows using the measures of TailMeasures.
 * measureTailQuality drives it: for each compared space it measures ours, then the named peer if
 * one is found. Afterwards it renders every build-up setting for each space of kBuildUpSpaces,
 * with and without early reflections. Our engine and a peer's processBlock both go through
 * renderResponses, which feeds them block by block in place. Each render gets a fresh engine or
 * plug-in instance, so no state passes from one render to the next.
 */
#include "TailQuality.h"

#include "EngineRender.h"
#include "ReportCases.h"

#include "engine/NimbEngine.h"
#include "peers/PeerReverbs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace nimb::report
{
namespace
{
using StereoProcess = std::function<void (float* left, float* right, int n)>;

struct StereoResponses
{
    std::vector<std::vector<float>> left, right;
};

constexpr int kBuildUpResponses = 8;

// Plays `count` unit impulses into both inputs after settleSeconds of
// silence, each response kResponseSeconds long and followed by as much
// silence again, so the next starts from a tail some 150 dB down; the
// modulation moves on between them. The first `latency` samples the processor
// owes are dropped.
StereoResponses renderResponses (const StereoProcess& process, int count, double settleSeconds, int latency = 0)
{
    const auto responseLength = (std::size_t) std::lround (kResponseSeconds * kTailSampleRate);
    std::vector<float> left ((std::size_t) kBlockSize), right ((std::size_t) kBlockSize);
    const auto silence = [&] (double seconds) {
        // Silence is rounded to whole blocks, so its length is always a multiple of kBlockSize.
        for (auto blocks = std::lround (seconds * kTailSampleRate / kBlockSize); blocks > 0; --blocks)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            process (left.data(), right.data(), kBlockSize);
        }
    };
    silence (settleSeconds);

    StereoResponses responses;
    for (int r = 0; r < count; ++r)
    {
        // The gap before each later impulse is kResponseSeconds of silence, added after whatever
        // part of the previous block went unused.
        if (r > 0)
            silence (kResponseSeconds);
        std::vector<float> outL, outR;
        std::size_t skip = (std::size_t) std::max (0, latency);
        // The impulse goes only into sample 0 of the first block; later blocks are zeros until the
        // response is long enough.
        for (bool first = true; outL.size() < responseLength; first = false)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            left[0] = right[0] = first ? 1.0f : 0.0f;
            process (left.data(), right.data(), kBlockSize);
            // skip counts down across blocks, so a latency longer than one block keeps dropping
            // samples into the next block. The rest of the last block past responseLength is
            // discarded.
            for (int i = 0; i < kBlockSize && outL.size() < responseLength; ++i, skip -= skip > 0 ? 1 : 0)
                if (skip == 0)
                {
                    outL.push_back (left[(std::size_t) i]);
                    outR.push_back (right[(std::size_t) i]);
                }
        }
        responses.left.push_back (std::move (outL));
        responses.right.push_back (std::move (outR));
    }
    return responses;
}

StereoResponses renderOurs (const dsp::BlockParameters& params, int count)
{
    // A new engine is made per call, so every setting starts from silence rather than from the
    // previous render's tail.
    auto engine = std::make_unique<dsp::NimbEngine>();
    engine->prepare (kTailSampleRate, kBlockSize);
    // About a second lets every ramp arrive and the first decay solves apply.
    return renderResponses ([&] (float* l, float* r, int n) { engine->process (params, l, r, n); }, count, 1.07);
}

StereoResponses renderPeer (juce::AudioPluginInstance& peer, int count)
{
    juce::MidiBuffer midi;
    const StereoProcess process = [&] (float* l, float* r, int n) {
        // The buffer refers to the two arrays, so the plug-in processes them in place, just as the
        // engine does.
        float* channels[] { l, r };
        juce::AudioBuffer<float> buffer (channels, 2, n);
        peer.processBlock (buffer, midi);
    };
    // The peer gets a second of settling, and its reported latency is dropped so that times count
    // from the impulse.
    return renderResponses (process, count, 1.0, peer.getLatencySamples());
}

// The median over every channel of every response, a response that never
// gets there counting as latest; nullopt when the median never gets there.
std::optional<double> medianBuildUp (const StereoResponses& responses)
{
    // Infinity sorts last and stands for never. With 8 responses there are 16 times, and the
    // median is the mean of the 8th and 9th; if the 9th is never, the mean is infinite and the
    // result is nullopt.
    constexpr double never = std::numeric_limits<double>::infinity();
    std::vector<double> times;
    for (const auto* side : { &responses.left, &responses.right })
        for (const auto& response : *side)
            times.push_back (echoDensityBuildUp (response, kTailSampleRate).value_or (never));
    std::sort (times.begin(), times.end());
    const auto n = times.size();
    const double median = n % 2 == 1 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
    return std::isfinite (median) ? std::optional<double> (median) : std::nullopt;
}

std::vector<std::vector<float>> lateTails (const StereoResponses& responses)
{
    // Both channels of every response go into one list; a response shorter than the late end is
    // cut at its own length.
    const auto from = (std::size_t) std::lround (kLateTailFromSeconds * kTailSampleRate);
    const auto to = (std::size_t) std::lround (kLateTailToSeconds * kTailSampleRate);
    std::vector<std::vector<float>> tails;
    for (const auto* side : { &responses.left, &responses.right })
        for (const auto& response : *side)
            tails.emplace_back (response.begin() + (std::ptrdiff_t) from,
                                response.begin() + (std::ptrdiff_t) std::min (to, response.size()));
    return tails;
}

std::vector<std::vector<float>> upToLateTailEnd (const std::vector<std::vector<float>>& responses)
{
    // The cut keeps everything from the impulse on, so the band filters run over the whole start,
    // and bandCorrelation then drops that start through fromSample at the late-tail start.
    const auto to = (std::size_t) std::lround (kLateTailToSeconds * kTailSampleRate);
    std::vector<std::vector<float>> cut;
    for (const auto& response : responses)
        cut.emplace_back (response.begin(), response.begin() + (std::ptrdiff_t) std::min (to, response.size()));
    return cut;
}

void measureLateTail (TailFigures& figures, const StereoResponses& late)
{
    // The flag is set before any measure runs; measureColouration and measureModeRecurrence throw
    // on tails or looks that are too short.
    figures.measured = true;
    figures.buildUpLate = medianBuildUp (late);
    figures.colouration = measureColouration (lateTails (late), kTailSampleRate);
    // Each channel of each response is its own look, left ones first.
    std::vector<std::vector<float>> looks (late.left);
    looks.insert (looks.end(), late.right.begin(), late.right.end());
    figures.recurrence = measureModeRecurrence (looks, kTailSampleRate);
    figures.lowCorrelation = bandCorrelation (upToLateTailEnd (late.left), upToLateTailEnd (late.right), kTailSampleRate,
                                              kCorrelationCentreHz,
                                              (std::size_t) std::lround (kLateTailFromSeconds * kTailSampleRate));
}

// Ours as the comparison runs it: 2 s, wet only, no predelay; the early
// reflections at the default balance or left out.
dsp::BlockParameters ourComparedParameters (int space, bool withEarly)
{
    auto params = lateOnlyParameters (space);
    params.decay = 2.0f;
    if (withEarly)
        params.earlyLate = dsp::BlockParameters {}.earlyLate;
    return params;
}

TailFigures measureOurs (int space)
{
    TailFigures figures;
    figures.label = std::string ("Ours, ") + spaceName (space);
    figures.settings = "DECAY 2 s, MIX 100 %, PREDELAY 0 ms, EARLY/LATE 100 (late field) or 65 (wet), the rest at its "
                       "defaults";
    measureLateTail (figures, renderOurs (ourComparedParameters (space, false), kComparedResponses));
    figures.buildUpWet = medianBuildUp (renderOurs (ourComparedParameters (space, true), kComparedResponses));
    return figures;
}

// The benchmark's settings, with no predelay so the times count from the
// impulse as ours do, and without the early reflections for the late field.
peers::PeerReverb comparedPeer (const peers::PeerReverb& peer, bool withEarly)
{
    // Settings are appended after the peer's own. Predelay is set to 0 for both renders, and the
    // early level to 0 only for the late field.
    auto compared = peer;
    compared.settings.push_back ({ "Predelay", "0" });
    if (! withEarly)
        compared.settings.push_back ({ "Early Level", "0" });
    return compared;
}

TailFigures measurePeer (const peers::PeerReverb& peer)
{
    TailFigures figures;
    figures.label = peer.pluginName.toStdString();
    auto late = peers::loadPeer (comparedPeer (peer, false), kTailSampleRate, kBlockSize);
    auto wet = peers::loadPeer (comparedPeer (peer, true), kTailSampleRate, kBlockSize);
    // If either instance fails to load, settings carries that instance's load report and nothing
    // is rendered or measured.
    if (late.instance == nullptr || wet.instance == nullptr)
    {
        figures.settings = (late.instance == nullptr ? late.report : wet.report).toStdString();
        return figures;
    }
    // The load report opens with the plug-in's name, which the label already gives.
    figures.settings = wet.report.fromFirstOccurrenceOf (": ", false, false).toStdString()
                       + " (Early Level 0 for the late field)";
    measureLateTail (figures, renderPeer (*late.instance, kComparedResponses));
    figures.buildUpWet = medianBuildUp (renderPeer (*wet.instance, kComparedResponses));
    return figures;
}

const peers::PeerReverb* findPeer (const char* label)
{
    // Returns null when no peer has that label; the caller then measures ours alone.
    for (const auto& peer : peers::dragonflyReverbs())
        if (peer.label == label)
            return &peer;
    return nullptr;
}

struct BuildUpSetting
{
    const char* name;
    std::function<void (dsp::BlockParameters&)> apply;
};

const std::vector<BuildUpSetting>& buildUpSettings()
{
    // The first entry changes nothing and serves as the baseline; each of the others changes one
    // parameter on top of ourComparedParameters.
    static const std::vector<BuildUpSetting> settings {
        { "as set (DIFFUSION 75, BLOOM 50, SIZE 100 %)", [] (dsp::BlockParameters&) {} },
        { "DIFFUSION 0", [] (dsp::BlockParameters& p) { p.diffusion = 0.0f; } },
        { "DIFFUSION 100", [] (dsp::BlockParameters& p) { p.diffusion = 100.0f; } },
        { "BLOOM 0", [] (dsp::BlockParameters& p) { p.bloom = 0.0f; } },
        { "BLOOM 100", [] (dsp::BlockParameters& p) { p.bloom = 100.0f; } },
        { "SIZE 50 %", [] (dsp::BlockParameters& p) { p.size = 50.0f; } },
    };
    return settings;
}

constexpr int kBuildUpSpaces[] { 0, 1, 3, 4 };
} // namespace

TailQualityResults measureTailQuality (const std::function<void (const std::string&)>& progress)
{
    TailQualityResults results;
    // Every space with a delay network, each beside the peer of its kind where there is one.
    const std::pair<int, const char*> compared[] = { { 0, "DragonflyHall" }, { 1, nullptr }, { 5, nullptr },
                                                     { 7, nullptr },          { 3, "DragonflyRoom" }, { 4, nullptr } };
    // Ours comes first and its peer, if any, directly after, so each peer row follows the space it
    // is compared with.
    for (const auto& [space, peerLabel] : compared)
    {
        results.comparison.push_back (measureOurs (space));
        progress (results.comparison.back().label);
        if (const auto* peer = peerLabel != nullptr ? findPeer (peerLabel) : nullptr)
        {
            results.comparison.push_back (measurePeer (*peer));
            progress (results.comparison.back().label);
        }
    }

    // Four spaces by six settings give 24 rows, each from two renders of kBuildUpResponses
    // impulses; progress is reported once per space.
    for (const int space : kBuildUpSpaces)
    {
        for (const auto& setting : buildUpSettings())
        {
            BuildUpRow row;
            row.space = space;
            row.setting = setting.name;
            // false fills the late-field figure, true the wet build-up.
            for (const bool withEarly : { false, true })
            {
                auto params = ourComparedParameters (space, withEarly);
                setting.apply (params);
                (withEarly ? row.wet : row.late) = medianBuildUp (renderOurs (params, kBuildUpResponses));
            }
            results.buildUp.push_back (row);
        }
        progress (std::string ("build-up, ") + spaceName (space));
    }
    return results;
}

} // namespace nimb::report
