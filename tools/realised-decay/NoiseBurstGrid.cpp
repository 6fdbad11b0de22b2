/*
 * Compares the live measure with the offline one over a grid of settings, and after the demo
 * phrase. For each decaying space, rate, DECAY and contour, noise bursts are run, the full
 * comparison goes to the progress stream, and one Markdown row of per-band cells goes to the
 * table.
 */
#include "realised-decay/NoiseBurstGrid.h"

#include "realised-decay/RealisedDecayRun.h"

#include "Parameters.h"
#include "engine/spaces/SpaceIndex.h"

#include <cmath>
#include <sstream>

namespace nimb::realised
{
namespace
{
// A six-band contour of per-band decay ratios, with the name reported in the setting.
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

const int decayingSpaces[] = { spaces::hall, spaces::chamber, spaces::plate, spaces::room,
                               spaces::ambience, spaces::cathedral, spaces::nimbSpace };

// Returns "none" when the live measure showed nothing. Otherwise it gives the disagreement to one
// decimal, followed by either the spread (when unsure) or the frames taken to reach the figure.
// The cell is bolded when unsure, NaN, or outside tolerance.
std::string cell (const Outcome& outcome, int band)
{
    const auto& live = outcome.live[(size_t) band];
    const auto differ = disagreementPercent (outcome, band);
    if (! live.seconds)
        return "none";
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text.setf (std::ios::fixed);
    text.precision (1);
    text << differ << " %";
    if (! live.sure)
        text << " (unsure " << std::lround (100.0 * live.relativeSpread) << " %)";
    else
        text << ", " << outcome.framesToFigure[(size_t) band] << " fr";
    // The outer bands 0 and 5 are allowed 10 %, the inner ones 5 %. A 6.2 % disagreement is
    // therefore bold in band 2 but plain in band 0.
    const auto tolerance = band == 0 || band == 5 ? 10.0 : 5.0;
    if (! live.sure || std::isnan (differ) || std::abs (differ) > tolerance)
        return "**" + text.str() + "**";
    return text.str();
}
} // namespace

void writeNoiseBurstGrid (std::ostream& table, std::ostream& progress, bool quick)
{
    table << "| Space | Rate | DECAY | Contour | node 0 | node 1 | node 2 | node 3 | node 4 | node 5 |\n";
    table << "|---|---|---|---|---|---|---|---|---|---|\n";

    for (const auto space : decayingSpaces)
        for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
            for (const auto decay : { 0.5f, 2.0f, 10.0f })
                for (const auto& contour : contours)
                {
                    // Quick mode keeps only 48 kHz at 2 s: 7 spaces × 3 contours = 21 rows,
                    // against 252 for the full grid.
                    if (quick && (rate != 48000.0 || decay != 2.0f))
                        continue;
                    Setting setting;
                    setting.space = space;
                    setting.rate = rate;
                    setting.decaySeconds = decay;
                    setting.contour = contour.ratios;
                    setting.contourName = contour.name;

                    const auto outcome = runNoiseBursts (setting, 4);
                    progress << formatComparison (setting, outcome) << std::endl;

                    // The rate is printed in kHz, e.g. 44100 as "44.1 kHz".
                    table << "| " << nimb::param::spaceNames[space] << " | " << rate / 1000.0 << " kHz | " << decay << " s | "
                          << contour.name;
                    for (int band = 0; band < numBands; ++band)
                        table << " | " << cell (outcome, band);
                    table << " |" << std::endl;
                }
}

// 3 decays × 7 spaces gives 21 comparisons, all at the Setting's default rate and contour.
void writeDemoComparisons (std::ostream& out)
{
    for (const auto decay : { 2.0f, 3.0f, 5.0f })
        for (const auto space : decayingSpaces)
        {
            Setting setting;
            setting.space = space;
            setting.decaySeconds = decay;
            out << formatComparison (setting, runDemoPhrase (setting)) << std::endl;
        }
}
} // namespace nimb::realised
