#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace nimb
{

// Turns a parameter set read from outside (a host session anyone may have
// edited) into a tree the parameter tree can take as it is: one child per
// parameter this plug-in knows, in the tree's own layout, and nothing else.
// Every value is finite and inside its range, choices and switches sit on a
// valid index, and a parameter the stored set lacks gets its default, so a
// restore never keeps a value from before.
class ParameterTreeRebuilder
{
public:
    // Takes the layout from the tree as it is now: build it before any restore.
    explicit ParameterTreeRebuilder (juce::AudioProcessorValueTreeState& tree);

    // `stored` is a parameter set element ("PARAMETERS" with "PARAM" children
    // carrying "id" and "value"). Children and attributes it does not know are dropped.
    juce::ValueTree rebuild (const juce::XmlElement& stored) const;

    // Whether the element is a parameter set at all ("PARAMETERS").
    bool isParameterSet (const juce::XmlElement& element) const { return element.hasTagName (setType.toString()); }

    // A stored number, read strictly and without regard to the locale: the
    // whole text (ASCII spaces around it aside) must be one finite decimal or
    // exponent form that fits a double. Anything else gives nothing, so the
    // value takes its default. (JUCE's getDoubleValue overflows its exponent
    // arithmetic on texts like "0.4E0000000596046447753906".)
    static std::optional<double> parseNumber (const juce::String& text);

    // A stored integer read the way JUCE's getIntValue reads one (leading
    // spaces, an optional minus, the digits up to the first other character,
    // 0 when there are none), but saturating instead of overflowing.
    static int parseInteger (const juce::String& text);

private:
    struct Known
    {
        juce::String id;
        const juce::RangedAudioParameter* parameter;
        bool steppedByIndex; // a choice or a switch
        float fallback;      // the default in the parameter's own units
    };

    float sanitised (const Known& known, const juce::String& storedText) const;

    juce::Identifier setType, childType;
    std::vector<Known> known;   // in the parameter tree's own child order
};

} // namespace nimb
