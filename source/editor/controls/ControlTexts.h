#pragma once

#include <juce_core/juce_core.h>

// Every text the editor shows on its controls: tooltips, per-segment tips and the messages of
// dormant knobs. Kept in one place so a wording change never misses a control.
namespace nimb::ui::text
{
enum class Tip
{
    spaceSelector, presetBox, slotA, slotB, copy, freeze, bypass,
    predelay, size, decay, window, bloom, slope, sync,
    diffusion, modRate, depth, earlyLate, regenSend, regenDecay, regenTone, interval, textureTab, nimbTab,
    duck, attack, release, lowCut, highCut, loTone, hiTone, eraSelector,
    width, mix, output, lock, options
};

enum class Dormant { predelaySync, attack, release, bloomInPlate, modulationInNonlin };

/** The tooltip of a control: an upper-case title, " — " and what it does. */
juce::String tooltip (Tip tip);

/** The tip of one segment of the space selector (0 Hall … 7 Nimb); empty outside 0 to 7. */
juce::String spaceTip (int space);

/** The tip of one segment of the era selector (0 Modern, 1 Classic, 2 Vintage); empty outside. */
juce::String eraTip (int era);

juce::StringArray spaceTips();
juce::StringArray eraTips();

/** Why a knob is dormant: shown as its tooltip and accessibility description. */
juce::String dormantMessage (Dormant reason);

inline const juce::StringArray eraLabels { "MODERN", "CLASSIC", "VINTAGE" };
inline const juce::StringArray intervalLabels { "+8", "+5", "+8+5", "-8", "DET" };
} // namespace nimb::ui::text
