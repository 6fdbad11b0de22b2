#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Palette.h"

namespace plexa::glass
{
/** A small peak and RMS level meter: a name on top, a peak bar and an RMS bar, a peak-hold
    line and its reading below. The owner smooths the levels, runs the hold and decides when
    to repaint; the meter only stores and paints. */
class FlatMeter : public juce::Component
{
public:
    explicit FlatMeter (const juce::String& meterName);

    /** The colour the given fraction of the way from base to target, hue the short way round. */
    static juce::Colour tintToward (juce::Colour base, juce::Colour target, float amount = 0.25f);

    void paint (juce::Graphics& g) override;

    juce::String name;
    bool lit = false;          // also draws the scale lines and the frame
    juce::Colour tint = meterHi;
    float floorDb = -60.0f;
    float topDb = 6.0f;
    float peakDb = -100.0f, rmsDb = -100.0f;
    float smoothPeakDb = -100.0f, smoothRmsDb = -100.0f;
    float holdDb = -100.0f;
    double holdMsLeft = 0.0;  // time before the hold starts to fall
    // Values at the last repaint; huge at first so that the first update always repaints.
    float shownPeakDb = 1.0e9f, shownRmsDb = 1.0e9f, shownHoldDb = 1.0e9f;

private:
    float levelFraction (float levelDb) const;
    void paintBar (juce::Graphics& g, juce::Rectangle<float> barArea, float levelDb, bool isPeak) const;
    const juce::String& readoutText();

    // Looking a font up by name costs more than the rest of a meter's paint: made once.
    const juce::Font labelFont, readoutFont;
    juce::String holdText;
    float holdTextDb = 1.0e9f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlatMeter)
};
} // namespace plexa::glass
