#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nimb::ui
{
/** What the bar panel says about the predelay: synced to the host's tempo, free, or waiting
    for a tempo the host does not report. */
struct PredelayReadout
{
    bool syncActive = false;
    bool syncWithoutTempo = false;
    float shownMs = 20.0f;

    /** From the sync choice (0 = off), the host's tempo (0 when unknown) and the manual predelay. */
    static PredelayReadout from (int syncIndex, double hostBpm, float manualMs);

    /** The value text: "250.0 ms SYNC", "NO TEMPO / MANUAL" or "PREDELAY FREE". */
    juce::String valueText() const;

    bool differsFrom (const PredelayReadout& other) const;

    /** Draws the caption and the value into `area` (bar panel coordinates) at UI scale `scale`. */
    void paint (juce::Graphics&, juce::Rectangle<int> area, float scale) const;
};
} // namespace nimb::ui
