#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace nimb::ui
{
/** Where everything of the editor window goes at one window size. Every size is a design pixel of
    the 1100 × 740 window times the UI scale, rounded to whole pixels, so the window keeps its
    proportions at any size between its limits. */
struct EditorLayout
{
    float scale = 1.0f;

    // Rows of the window.
    juce::Rectangle<int> header, body, field, strip1, strip2, meter;

    // The header, left to right.
    juce::Rectangle<int> spaceSelector, presetBox, slotA, slotB, copy, freeze, bypass;

    // The decay display covers the body; the meters and the bar panel sit over its reserves.
    int displayMeterReserve = 0, displayBottomReserve = 0;
    juce::Rectangle<int> barPanel, inMeter, outMeter;

    // The upper strip: DUCK, ATK, REL, LOW CUT, HIGH CUT, LO TONE, HI TONE.
    std::array<juce::Rectangle<int>, 7> upperStrip;

    // The bottom strip.
    juce::Rectangle<int> eraSelector, width, mix, lock, output, options, logoSlot;

    static EditorLayout forSize (int width, int height);
};
} // namespace nimb::ui
