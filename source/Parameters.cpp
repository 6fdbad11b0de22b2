/*
 * Builds the plug-in's parameter layout. Every ID carries version hint 1; floats get a range,
 * step, skew, default and unit label, choices a name list and default index, and switches start
 * off. The order of the add calls is the order the parameters take in the layout.
 */
#include "Parameters.h"

namespace nimb::param
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID idOf (const juce::String& id) { return { id, 1 }; }

void addFloat (Layout& layout, const juce::String& id, const juce::String& name,
               float start, float end, float interval, float skew, float defaultValue, const juce::String& label)
{
    // An interval of 0 makes the range continuous; a skew below 1 gives more of the knob's travel
    // to low values.
    layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (id), name,
                                                             juce::NormalisableRange<float> (start, end, interval, skew),
                                                             defaultValue,
                                                             juce::AudioParameterFloatAttributes().withLabel (label)));
}

void addChoice (Layout& layout, const juce::String& id, const juce::String& name,
                const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (id), name, choices, defaultIndex));
}

void addSwitch (Layout& layout, const juce::String& id, const juce::String& name)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (id), name, false));
}
} // namespace

// Gives "decayBand0", "decayBand1" and so on; ParameterSnapshot's error message keys off this
// prefix.
juce::String decayBandId (int band) { return "decayBand" + juce::String (band); }

Layout createLayout()
{
    Layout layout;
    addChoice (layout, space, "Space", spaceNames, 0);
    // With skew s, normalised 0.5 maps to start + (end - start) x 0.5^(1/s): here 0.1 + 59.9 x
    // 0.0317 ≈ 2.0 s, so the knob's midpoint is the default.
    addFloat (layout, decay, "Decay", 0.1f, 60.0f, 0.0f, 0.20086433f, 2.0f, "s");
    addFloat (layout, size, "Size", 50.0f, 200.0f, 1.0f, 1.0f, 100.0f, "%");
    // The midpoint here is about 60 ms, not the 20 ms default.
    addFloat (layout, predelay, "Predelay", 0.0f, 500.0f, 0.0f, 0.32691556f, 20.0f, "ms");
    addChoice (layout, predelaySync, "Predelay Sync", syncNames, 0);
    addFloat (layout, bloom, "Bloom", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "%");
    addFloat (layout, diffusion, "Diffusion", 0.0f, 100.0f, 0.1f, 1.0f, 75.0f, "%");
    // Midpoint 0.1 + 4.9 x 0.102 ≈ 0.6 Hz, the default.
    addFloat (layout, modRate, "Mod Rate", 0.1f, 5.0f, 0.0f, 0.30369458f, 0.6f, "Hz");
    addFloat (layout, modDepth, "Mod Depth", 0.0f, 100.0f, 0.1f, 1.0f, 35.0f, "%");
    addFloat (layout, earlyLate, "Early/Late", 0.0f, 100.0f, 0.1f, 1.0f, 65.0f, "%");
    addChoice (layout, era, "Era", eraNames, 0);

    for (int band = 0; band < numDecayBands; ++band)
        addFloat (layout, decayBandId (band), decayBandNames[band], 0.25f, 4.0f, 0.0f, 0.43067655f, 1.0f, "x");

    addSwitch (layout, freeze, "Freeze");
    // The midpoint is about 150 Hz; the 20 Hz default sits at the bottom of the range.
    addFloat (layout, lowCut, "Low Cut", 20.0f, 1000.0f, 0.0f, 0.34313908f, 20.0f, "Hz");
    // The midpoint is about 6 kHz; the default sits at the top, 20 kHz.
    addFloat (layout, highCut, "High Cut", 1000.0f, 20000.0f, 0.0f, 0.519211f, 20000.0f, "Hz");
    addFloat (layout, loTone, "Lo Tone", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, "dB");
    addFloat (layout, hiTone, "Hi Tone", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, "dB");
    addFloat (layout, duckAmount, "Duck", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    // Midpoint 1 + 99 x 0.0909 ≈ 10 ms, the default; DUCK RELEASE below likewise puts 400 ms at
    // its midpoint.
    addFloat (layout, duckAttack, "Duck Attack", 1.0f, 100.0f, 0.0f, 0.28906482f, 10.0f, "ms");
    addFloat (layout, duckRelease, "Duck Release", 20.0f, 2000.0f, 0.0f, 0.4199159f, 400.0f, "ms");
    addFloat (layout, nimbBloom, "Nimb Bloom", 0.0f, 100.0f, 0.1f, 1.0f, 25.0f, "%");
    addChoice (layout, nimbInterval, "Interval", intervalNames, 0);
    addFloat (layout, nimbDecay, "Nimb Decay", 0.0f, 100.0f, 0.1f, 1.0f, 40.0f, "%");
    // No unit label; it runs from -100 to 100 in half steps with 0 at the centre.
    addFloat (layout, nimbTone, "Nimb Tone", -100.0f, 100.0f, 0.5f, 1.0f, 0.0f, "");
    addFloat (layout, width, "Width", 0.0f, 200.0f, 0.5f, 1.0f, 100.0f, "%");
    addFloat (layout, mix, "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 25.0f, "%");
    addFloat (layout, outTrim, "Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "dB");
    addSwitch (layout, bypass, "Bypass");
    return layout;
}
} // namespace nimb::param
