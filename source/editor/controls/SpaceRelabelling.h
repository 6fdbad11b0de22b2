#pragma once

#include "editor/controls/ExactKnob.h"

namespace nimb::ui
{
/** What the hero knobs say and accept in one space. Nothing here changes a stored value: a
    dormant knob keeps its value, and a capped knob keeps a longer stored value while it shows
    and accepts only the cap. */
struct SpaceLabels
{
    juce::String sizeLabel, decayLabel, bloomLabel;
    juce::String decayTooltip, bloomTooltip;
    double decayCap = 0.0;     // 0: the full range
    bool bloomDormant = false;
    juce::String bloomDormantMessage;
};

SpaceLabels spaceLabelsFor (int space);

/** The most the DECAY knob shows and accepts in `space`; 0 for the full range. */
double decayCapIn (int space) noexcept;

/** Relabels SIZE, DECAY and BLOOM for `space` (0 to 7; other values are masked to it). */
void relabelHeroKnobs (int space, ExactKnob& size, ExactKnob& decay, ExactKnob& bloom);
} // namespace nimb::ui
