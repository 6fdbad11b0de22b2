#pragma once

#include "editor/controls/ControlTexts.h"
#include "editor/controls/KnobValueText.h"
#include "ui/FeelSpec.h"

#include <juce_core/juce_core.h>

#include <vector>

// How each of the editor's 21 knobs is made: its parameter, label, unit, feel and reset value.
namespace nimb::ui
{
struct KnobDefinition
{
    const char* parameterId;
    const char* label;
    const char* unit;             // as the control shows it; trimmed by the knob
    plexa::ui::FeelSpec feel;     // feel.defaultValue is also the knob's reset value
    text::Tip tip;
};

/** PREDELAY, SIZE, DECAY, BLOOM: the vertical knobs of the bar panel. */
const std::vector<KnobDefinition>& heroKnobDefinitions();

/** DUCK, ATK, REL, LOW CUT, HIGH CUT, LO TONE, HI TONE: the compact knobs of the upper strip. */
const std::vector<KnobDefinition>& upperStripKnobDefinitions();

/** WIDTH, MIX, OUTPUT: the compact knobs of the bottom strip. */
const std::vector<KnobDefinition>& bottomStripKnobDefinitions();

/** DIFFUSION, MOD RATE, DEPTH, EARLY / LATE, then REGEN SEND, REGEN DECAY, REGEN TONE: the space card. */
const std::vector<KnobDefinition>& cardKnobDefinitions();

/** The knob of `parameterId`; null when no knob shows that parameter. */
const KnobDefinition* findKnobDefinition (const juce::String& parameterId);

/** How the knob of `parameterId` writes its value, capped at `displayCap` (0: none), for the
    other places that show the same setting. */
KnobValueFormat knobValueFormatOf (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                   double displayCap = 0.0);
} // namespace nimb::ui
