// The live decay measure against the offline node measure of the same wet signal, on bursts of
// noise through the processor: every decaying space, DECAY from 0.5 to 10 s, three contours, four
// rates. Writes a Markdown table of live against offline per node and the display frames until
// each band first shows a figure. --demo prints, instead, the same comparison after the demo
// phrase for every decaying space at DECAY 2, 3 and 5 s (48 kHz, flat contour).
//
//   nimb-realised-decay [output.md] [--quick | --demo]

#include "realised-decay/RealisedDecayRun.h"

#include "Parameters.h"
#include "engine/spaces/SpaceIndex.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <fstream>
#include <iostream>

namespace
{
using nimb::realised::Contour;

const char* const usage = "usage: nimb-realised-decay [output.md] [--quick | --demo]\n";

struct NamedContour
{
    const char* name;
    Contour ratios;
};

const NamedContour contours[] = {
    { "flat", { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    { "dark", { 2.0f, 1.5f, 1.0f, 0.7f, 0.5f, 0.3f } },
    { "bright middle", { 0.6f, 0.8f, 1.2f, 1.4f, 1.0f, 0.7f } },
};

std::string cell (const nimb::realised::Outcome& outcome, int band)
{
    const auto& live = outcome.live[(size_t) band];
    const auto differ = nimb::realised::disagreementPercent (outcome, band);
    if (! live.seconds)
        return "none";
    std::string text = juce::String (differ, 1).toStdString() + " %";
    if (! live.sure)
        text += " (unsure " + std::to_string ((int) std::lround (100.0 * live.relativeSpread)) + " %)";
    else
        text += ", " + std::to_string (outcome.framesToFigure[(size_t) band]) + " fr";
    const auto tolerance = band == 0 || band == 5 ? 10.0 : 5.0;
    if (! live.sure || std::isnan (differ) || std::abs (differ) > tolerance)
        text = "**" + text + "**";
    return text;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::string path = "realised-decay-table.md";
    bool quick = false, demo = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--quick")
            quick = true;
        else if (arg == "--demo")
            demo = true;
        else if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }
        else if (! arg.empty() && arg[0] == '-')
        {
            // An option it does not know is never taken for the output file's name.
            std::cerr << "nimb-realised-decay: unknown option " << arg << "\n" << usage;
            return 2;
        }
        else
            path = arg;
    }

    using namespace nimb::spaces;
    const int spaces[] = { hall, chamber, plate, room, ambience, cathedral, nimbSpace };

    if (demo)
    {
        for (const auto decay : { 2.0f, 3.0f, 5.0f })
            for (const auto space : spaces)
            {
                nimb::realised::Setting setting;
                setting.space = space;
                setting.decaySeconds = decay;
                std::cout << nimb::realised::formatComparison (setting, nimb::realised::runDemoPhrase (setting)) << std::endl;
            }
        return 0;
    }

    std::ofstream out (path);
    out << "| Space | Rate | DECAY | Contour | node 0 | node 1 | node 2 | node 3 | node 4 | node 5 |\n";
    out << "|---|---|---|---|---|---|---|---|---|---|\n";

    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    const float decays[] = { 0.5f, 2.0f, 10.0f };

    for (const auto space : spaces)
        for (const auto rate : rates)
            for (const auto decay : decays)
                for (const auto& contour : contours)
                {
                    if (quick && (rate != 48000.0 || decay != 2.0f))
                        continue;
                    nimb::realised::Setting setting;
                    setting.space = space;
                    setting.rate = rate;
                    setting.decaySeconds = decay;
                    setting.contour = contour.ratios;
                    setting.contourName = contour.name;

                    const auto outcome = nimb::realised::runNoiseBursts (setting, 4);
                    std::cout << nimb::realised::formatComparison (setting, outcome) << std::endl;

                    out << "| " << nimb::param::spaceNames[space] << " | " << rate / 1000.0 << " kHz | " << decay << " s | "
                        << contour.name;
                    for (int band = 0; band < nimb::realised::numBands; ++band)
                        out << " | " << cell (outcome, band);
                    out << " |\n";
                    out.flush();
                }

    std::cout << "Wrote " << path << std::endl;
    return 0;
}
