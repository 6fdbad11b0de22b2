/*
 * Works out what the bar panel's predelay line says and draws it. from picks one of three states:
 * synced, with a tempo above 20 BPM; synced without a usable tempo; or free. valueText and paint
 * render that state, and differsFrom lets a caller skip repaints when nothing shown changed.
 */
#include "editor/controls/PredelayReadout.h"

#include "Parameters.h"
#include "glass/BrandFont.h"
#include "glass/Palette.h"

#include <cmath>

namespace nimb::ui
{
namespace
{
// Below this the host's tempo is not trusted (a stopped or unknown transport reports nonsense).
constexpr double slowestUsableBpm = 20.0;
constexpr float longestSyncedMs = 500.0f;
} // namespace

PredelayReadout PredelayReadout::from (int syncIndex, double hostBpm, float manualMs)
{
    // Out-of-range choices are clamped to the table, and index 0 means sync is off.
    const auto index = juce::jlimit (0, (int) nimb::param::syncQuarters.size() - 1, syncIndex);
    const auto selected = index > 0;

    PredelayReadout readout;
    readout.syncActive = selected && hostBpm > slowestUsableBpm;
    readout.syncWithoutTempo = selected && ! readout.syncActive;
    // A quarter lasts 60000 / bpm ms, which is scaled by the chosen factor and capped at 500 ms.
    // For example, 120 BPM with a factor of 0.5 gives 250 ms.
    readout.shownMs = readout.syncActive
                          ? juce::jmin (longestSyncedMs, (float) (60000.0 / hostBpm) * nimb::param::syncQuarters[(size_t) index])
                          : manualMs;
    return readout;
}

juce::String PredelayReadout::valueText() const
{
    if (syncActive)
        return juce::String (shownMs, 1) + " ms SYNC";

    return syncWithoutTempo ? "NO TEMPO / MANUAL" : "PREDELAY FREE";
}

bool PredelayReadout::differsFrom (const PredelayReadout& other) const
{
    // Differences of up to 0.001 ms count as equal, well under the 0.1 ms the text shows.
    return syncActive != other.syncActive || syncWithoutTempo != other.syncWithoutTempo
        || std::abs (shownMs - other.shownMs) > 0.001f;
}

void PredelayReadout::paint (juce::Graphics& g, juce::Rectangle<int> area, float s) const
{
    const auto R = [s] (double v) { return juce::roundToInt (v * s); };
    const auto fontSize = juce::jmax (9.5f, 10.5f * s);

    g.setColour (plexa::glass::textMid);
    g.setFont (plexa::brandFont (fontSize, true).withExtraKerningFactor (0.08f));
    g.drawText ("PREDELAY SYNC", area.withWidth (juce::jmax (0, R (104))), juce::Justification::centredLeft, false);

    const auto valueOffset = R (230);
    const juce::Rectangle<int> valueArea (area.getX() + valueOffset, area.getY(), juce::jmax (0, area.getWidth() - valueOffset), area.getHeight());
    // The no-tempo state draws in the brighter colour so it stands out.
    g.setColour (syncWithoutTempo ? plexa::glass::textHi : plexa::glass::textDim);
    g.setFont (plexa::brandFont (fontSize, true));
    g.drawText (valueText(), valueArea, juce::Justification::centredRight, false);
}
} // namespace nimb::ui
