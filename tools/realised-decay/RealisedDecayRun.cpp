/*
 * Builds test programs (noise bursts, the demo phrase, steady or beating sines), plays each
 * through the display's live decay measure with playThroughDisplay, and sets the live readings
 * beside an offline node measure of the same wet signal. Each run function puts a Program together
 * from silence and material, then hands it to play along with the time at which the material ends.
 * play pools the free decays that the timeline reports and analyses them offline. Setting's
 * helpers and formatComparison turn the setting and the Outcome into a label and a per-node table.
 */
#include "realised-decay/RealisedDecayRun.h"

#include "realised-decay/LiveRun.h"
#include "realised-decay/ProgramMaterial.h"

#include "Parameters.h"
#include "render/DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <random>
#include <sstream>

namespace nimb::realised
{
namespace
{
constexpr double tailFallDb = 65.0;
constexpr double settleSeconds = 0.5;

// Tail silence is the longest band's time scaled by 65 / 60, plus 0.3 s: DECAY 2 s with a flat
// contour gives 2 × 65 / 60 + 0.3 ≈ 2.47 s.
double tailSeconds (const Setting& setting) { return setting.longestSeconds() * tailFallDb / 60.0 + 0.3; }

// The classic locale keeps '.' as the decimal separator whatever the user's locale.
std::string fixed (double value, int decimals)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << std::fixed << std::setprecision (decimals) << value;
    return out.str();
}

Program emptyProgram (const Setting& setting)
{
    Program program;
    program.rate = setting.rate;
    return program;
}

void append (Program& program, const std::vector<float>& left, const std::vector<float>& right)
{
    program.left.insert (program.left.end(), left.begin(), left.end());
    program.right.insert (program.right.end(), right.begin(), right.end());
}

// The program through the display's measure, and the offline node measure of the free decays the
// measure's own rule found in the same ring. It pools responses of one length: the free decays
// that ran at least half as long as the longest (shorter ones were cut off by the next input).
Outcome play (const Setting& setting, const Program& program, double programSeconds)
{
    const auto timeline = playThroughDisplay (setting, program, programSeconds, {}, true);
    Outcome outcome;
    // -1 marks a band that never shows a figure from the first free decay on; every band keeps it
    // when no free decay was found.
    outcome.framesToFigure.fill (-1);
    if (! timeline.frames.empty())
        outcome.live = timeline.frames.back();

    const auto samplesPerFrame = setting.rate / timeline.framesPerSecond;
    const auto& starts = timeline.freeDecayStarts;
    const auto& ends = timeline.freeDecayEnds;
    if (! starts.empty())
    {
        // The frame holding the first free decay's start is the sample index over samples per
        // frame: start 96000 at 48 kHz and 60 frames per second is frame 1600. Frames to a figure
        // count from there.
        const auto firstFrame = (int) std::floor (starts.front() / samplesPerFrame);
        for (int band = 0; band < numBands; ++band)
            for (int frame = firstFrame; frame < (int) timeline.frames.size(); ++frame)
                if (timeline.frames[(size_t) frame][(size_t) band].shown())
                {
                    outcome.framesToFigure[(size_t) band] = frame - firstFrame;
                    break;
                }
    }

    // Only decays at least half as long as the longest are pooled: lengths 48000, 30000 and 20000
    // keep the first two (2 × 30000 ≥ 48000) and drop the third. A decay whose end runs past the
    // recorded tail is dropped as well.
    int longest = 0;
    for (size_t i = 0; i < starts.size(); ++i)
        longest = std::max (longest, ends[i] - starts[i]);
    std::vector<std::vector<float>> responses;
    for (size_t i = 0; i < starts.size(); ++i)
        if (2 * (ends[i] - starts[i]) >= longest && ends[i] <= (int) timeline.tail.size())
        {
            // Starts and ends are sample indices into the tail.
            responses.emplace_back (timeline.tail.begin() + starts[i], timeline.tail.begin() + ends[i]);
            outcome.freeDecayStarts.push_back (starts[i]);
        }
    outcome.freeDecays = (int) responses.size();
    if (! responses.empty())
        outcome.offline = nimb::analysis::analyseNodeDecays (responses, setting.rate, 0);
    outcome.wet = timeline.tail;
    return outcome;
}
} // namespace

double Setting::longestSeconds() const
{
    // The longest requested band time: DECAY 3 s under a contour peaking at 2.0 gives 6 s.
    return decaySeconds * *std::max_element (contour.begin(), contour.end());
}

float Setting::extraOr (const std::string& id, float otherwise) const
{
    // The search runs from the back, so the last entry for an ID wins. Size 160 followed by size
    // 70 gives 70, which lets later changes override earlier ones.
    for (auto it = extra.rbegin(); it != extra.rend(); ++it)
        if (it->id == id)
            return it->value;
    return otherwise;
}

std::string Setting::label() const
{
    // After the space's name, 48000 Hz, DECAY 2 s and the flat contour read ", 48.0 kHz, DECAY 2.0
    // s, flat", and each extra parameter follows with one decimal.
    auto text = nimb::param::spaceNames[space].toStdString() + ", " + fixed (rate / 1000.0, 1) + " kHz, DECAY " + fixed (decaySeconds, 1)
                + " s, " + contourName;
    for (const auto& value : extra)
        text += ", " + value.id + " " + fixed (value.value, 1);
    return text;
}

Outcome runNoiseBursts (const Setting& setting, int bursts)
{
    // The seed depends only on the space, so runs at one space get the same noise whatever their
    // DECAY or rate.
    std::mt19937 random (0x6e696d62u + (unsigned) setting.space);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
    // A burst lasts half of DECAY, held between 0.3 s and 1 s. DECAY 2 s gives 1 s (48000 samples
    // at 48 kHz), and DECAY 0.4 s gives 0.3 s.
    const auto burstSamples = (size_t) std::lround (std::min (1.0, std::max (0.3, 0.5 * setting.decaySeconds)) * setting.rate);

    auto program = emptyProgram (setting);
    appendSilence (program, settleSeconds);
    for (int b = 0; b < bursts; ++b)
    {
        std::vector<float> left (burstSamples), right (burstSamples);
        for (size_t i = 0; i < burstSamples; ++i)
        {
            left[i] = noise (random);
            right[i] = noise (random);
        }
        append (program, left, right);
        appendSilence (program, tailSeconds (setting));
    }
    // The material ends where the last burst ends, one tail before the end of the program.
    return play (setting, program, program.seconds() - tailSeconds (setting));
}

Outcome runDemoPhrase (const Setting& setting)
{
    const auto phrase = nimb::render::makeDemoSignal (setting.rate);
    auto program = emptyProgram (setting);
    // Channels 0 and 1 of the phrase become left and right.
    append (program, std::vector<float> (phrase.getReadPointer (0), phrase.getReadPointer (0) + phrase.getNumSamples()),
            std::vector<float> (phrase.getReadPointer (1), phrase.getReadPointer (1) + phrase.getNumSamples()));
    // Taken before the tail is added, so it marks where the phrase ends.
    const auto programSeconds = program.seconds();
    appendSilence (program, tailSeconds (setting));
    return play (setting, program, programSeconds);
}

Outcome runSteadySine (const Setting& setting, double hz, double seconds, double beatHz)
{
    constexpr double twoPi = 2.0 * 3.14159265358979323846;
    std::vector<float> tone ((size_t) std::lround (seconds * setting.rate));
    for (size_t i = 0; i < tone.size(); ++i)
    {
        const auto t = (double) i / setting.rate;
        // Each sine peaks at 0.25, so the beating pair reaches 0.5 at most.
        tone[i] = (float) (0.25 * std::sin (twoPi * hz * t) + (beatHz > 0.0 ? 0.25 * std::sin (twoPi * (hz + beatHz) * t) : 0.0));
    }
    auto program = emptyProgram (setting);
    append (program, tone, tone);
    // No silence follows, so the whole program counts as material.
    return play (setting, program, program.seconds());
}

double disagreementPercent (const Outcome& outcome, int band)
{
    const auto& live = outcome.live[(size_t) band];
    const auto& offline = outcome.offline.nodes[(size_t) band];
    if (! live.seconds || offline.fit == nimb::analysis::DecayFit::notReached)
        return std::nan ("");
    // Live 2.1 s against offline 2.0 s gives 5 %.
    return 100.0 * (*live.seconds / offline.rt60Seconds - 1.0);
}

std::string formatComparison (const Setting& setting, const Outcome& outcome)
{
    std::ostringstream out;
    out << setting.label() << ", " << outcome.freeDecays << " free decays\n";
    out << "node  requested   offline      live   differ   spread  decays  sure  frames\n";
    for (int band = 0; band < numBands; ++band)
    {
        const auto& live = outcome.live[(size_t) band];
        const auto& offline = outcome.offline.nodes[(size_t) band];
        const auto measured = offline.fit != nimb::analysis::DecayFit::notReached;
        const auto differ = disagreementPercent (outcome, band);
        // A band that never showed a figure prints -1 in the frames column.
        out << std::setw (4) << band << std::setw (11) << fixed (setting.requestedSeconds (band), 3)
            << std::setw (10) << (measured ? fixed (offline.rt60Seconds, 3) : "-") << std::setw (10)
            << (live.seconds ? fixed (*live.seconds, 3) : "-") << std::setw (8) << (std::isnan (differ) ? "-" : fixed (differ, 1) + "%")
            << std::setw (8) << fixed (100.0 * live.relativeSpread, 1) + "%" << std::setw (8) << live.decays << std::setw (6)
            << (live.sure ? "yes" : "no") << std::setw (8) << outcome.framesToFigure[(size_t) band] << '\n';
    }
    return out.str();
}
} // namespace nimb::realised
