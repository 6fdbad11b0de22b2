#include "realised-decay/RealisedDecayRun.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "engine/publishing/LightFifo.h"
#include "render/DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <random>
#include <sstream>

namespace nimb::realised
{
namespace
{
constexpr double tailFallDb = 50.0;
constexpr double settleSeconds = 0.5;

double tailSeconds (const Setting& setting) { return setting.longestSeconds() * tailFallDb / 60.0 + 0.3; }

// The dry input, both channels, sample by sample.
struct DryInput
{
    std::vector<float> left, right;

    int size() const { return (int) left.size(); }
    void appendSilence (double seconds, double rate) { append (std::vector<float> ((size_t) std::lround (seconds * rate), 0.0f)); }
    void append (const std::vector<float>& l) { append (l, l); }
    void append (const std::vector<float>& l, const std::vector<float>& r)
    {
        left.insert (left.end(), l.begin(), l.end());
        right.insert (right.end(), r.begin(), r.end());
    }
};

struct Segment
{
    int start, end;
};

// Where the input lets go: from just after each sounding stretch to the next one (or the end).
std::vector<Segment> freeSegments (const DryInput& dry, int minimumSamples)
{
    std::vector<Segment> segments;
    const auto sounding = [&] (int i) { return dry.left[(size_t) i] != 0.0f || dry.right[(size_t) i] != 0.0f; };
    int i = 0;
    const auto n = dry.size();
    while (i < n)
    {
        while (i < n && ! sounding (i))
            ++i;
        while (i < n && sounding (i))
            ++i;
        const auto start = i;
        while (i < n && ! sounding (i))
            ++i;
        if (start < n && i - start >= minimumSamples)
            segments.push_back ({ start, i });
    }
    return segments;
}

class Run
{
public:
    explicit Run (const Setting& s) : setting (s), samplesPerFrame ((int) std::lround (s.rate / 60.0))
    {
        set (nimb::param::space, (float) setting.space);
        set (nimb::param::decay, setting.decaySeconds);
        for (int band = 0; band < numBands; ++band)
            set (nimb::param::decayBandId (band), setting.contour[(size_t) band]);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (setting.rate, samplesPerFrame);
        processor.prepareToPlay (setting.rate, samplesPerFrame);
        measure.setSampleRate (setting.rate);
    }

    Outcome play (const DryInput& dry)
    {
        Outcome outcome;
        outcome.framesToFigure.fill (-1);
        const auto segments = freeSegments (dry, samplesPerFrame);
        const auto firstLetGo = segments.empty() ? std::numeric_limits<int>::max() : segments.front().start;

        juce::AudioBuffer<float> block (2, samplesPerFrame);
        juce::MidiBuffer midi;
        std::vector<float> wetChunk ((size_t) nimb::dsp::LightFifo::capacity), dryChunk (wetChunk.size());
        std::vector<float> wet;
        wet.reserve ((size_t) dry.size() + (size_t) samplesPerFrame);

        for (int position = 0, frame = 0; position < dry.size(); position += samplesPerFrame)
        {
            block.clear();
            const auto n = std::min (samplesPerFrame, dry.size() - position);
            std::copy_n (dry.left.data() + position, n, block.getWritePointer (0));
            std::copy_n (dry.right.data() + position, n, block.getWritePointer (1));
            processor.processBlock (block, midi);

            // What one display frame takes from the ring.
            for (int got; (got = processor.getLightFifo().pop (wetChunk.data(), dryChunk.data(), (int) wetChunk.size())) > 0;)
            {
                measure.append (wetChunk.data(), dryChunk.data(), got);
                wet.insert (wet.end(), wetChunk.begin(), wetChunk.begin() + got);
            }

            if (position + n > firstLetGo)
            {
                for (int band = 0; band < numBands; ++band)
                    if (outcome.framesToFigure[(size_t) band] < 0 && measure.reading (band).sure)
                        outcome.framesToFigure[(size_t) band] = frame;
                ++frame;
            }
        }

        for (int band = 0; band < numBands; ++band)
            outcome.live[(size_t) band] = measure.reading (band);

        // The offline measure pools responses of one length: the free decays that ran at least
        // half as long as the longest (shorter ones were cut off by the next input).
        std::vector<std::vector<float>> responses;
        int longest = 0;
        for (const auto& s : segments)
            longest = std::max (longest, s.end - s.start);
        for (const auto& s : segments)
            if (2 * (s.end - s.start) >= longest && s.end <= (int) wet.size())
            {
                responses.emplace_back (wet.begin() + s.start, wet.begin() + s.end);
                outcome.freeDecayStarts.push_back (s.start);
            }
        outcome.freeDecays = (int) responses.size();
        if (! responses.empty())
            outcome.offline = nimb::analysis::analyseNodeDecays (responses, setting.rate, 0);
        outcome.wet = std::move (wet);
        return outcome;
    }

private:
    void set (const juce::String& id, float plain)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    Setting setting;
    int samplesPerFrame;
    NimbReverbAudioProcessor processor;
    nimb::ui::RealisedDecayMeasure measure;
};

std::string fixed (double value, int decimals)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << std::fixed << std::setprecision (decimals) << value;
    return out.str();
}
} // namespace

double Setting::longestSeconds() const
{
    return decaySeconds * *std::max_element (contour.begin(), contour.end());
}

std::string Setting::label() const
{
    return nimb::param::spaceNames[space].toStdString() + ", " + fixed (rate / 1000.0, 1) + " kHz, DECAY " + fixed (decaySeconds, 1)
           + " s, " + contourName;
}

Outcome runNoiseBursts (const Setting& setting, int bursts)
{
    std::mt19937 random (0x6e696d62u + (unsigned) setting.space);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
    const auto burstSamples = (size_t) std::lround (std::min (1.0, std::max (0.3, 0.5 * setting.decaySeconds)) * setting.rate);

    DryInput dry;
    dry.appendSilence (settleSeconds, setting.rate);
    for (int b = 0; b < bursts; ++b)
    {
        std::vector<float> left (burstSamples), right (burstSamples);
        for (size_t i = 0; i < burstSamples; ++i)
        {
            left[i] = noise (random);
            right[i] = noise (random);
        }
        dry.append (left, right);
        dry.appendSilence (tailSeconds (setting), setting.rate);
    }
    return Run (setting).play (dry);
}

Outcome runDemoPhrase (const Setting& setting)
{
    const auto phrase = nimb::render::makeDemoSignal (setting.rate);
    DryInput dry;
    dry.append (std::vector<float> (phrase.getReadPointer (0), phrase.getReadPointer (0) + phrase.getNumSamples()),
                std::vector<float> (phrase.getReadPointer (1), phrase.getReadPointer (1) + phrase.getNumSamples()));
    dry.appendSilence (tailSeconds (setting), setting.rate);
    return Run (setting).play (dry);
}

Outcome runSteadySine (const Setting& setting, double hz, double seconds, double beatHz)
{
    constexpr double twoPi = 2.0 * 3.14159265358979323846;
    std::vector<float> tone ((size_t) std::lround (seconds * setting.rate));
    for (size_t i = 0; i < tone.size(); ++i)
    {
        const auto t = (double) i / setting.rate;
        tone[i] = (float) (0.25 * std::sin (twoPi * hz * t) + (beatHz > 0.0 ? 0.25 * std::sin (twoPi * (hz + beatHz) * t) : 0.0));
    }
    DryInput dry;
    dry.append (tone);
    return Run (setting).play (dry);
}

double disagreementPercent (const Outcome& outcome, int band)
{
    const auto& live = outcome.live[(size_t) band];
    const auto& offline = outcome.offline.nodes[(size_t) band];
    if (! live.seconds || offline.fit == nimb::analysis::DecayFit::notReached)
        return std::nan ("");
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
        out << std::setw (4) << band << std::setw (11) << fixed (setting.requestedSeconds (band), 3)
            << std::setw (10) << (measured ? fixed (offline.rt60Seconds, 3) : "-") << std::setw (10)
            << (live.seconds ? fixed (*live.seconds, 3) : "-") << std::setw (8) << (std::isnan (differ) ? "-" : fixed (differ, 1) + "%")
            << std::setw (8) << fixed (100.0 * live.relativeSpread, 1) + "%" << std::setw (8) << live.decays << std::setw (6)
            << (live.sure ? "yes" : "no") << std::setw (8) << outcome.framesToFigure[(size_t) band] << '\n';
    }
    return out.str();
}
} // namespace nimb::realised
