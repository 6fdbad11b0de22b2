#pragma once

// Session blocks with chosen plain values in both compare slots, for the tests
// that save and restore them through the processor and through the built bundles.

#include "ParameterValues.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nimb::test
{
// One plain value for a parameter, from its range, its default and its index.
using Pick = std::function<float (const juce::NormalisableRange<float>& range, float plainDefault, int index)>;

struct Setting
{
    const char* label;
    Pick pick;
};

// Every parameter at its default, at its limits, a float step inside them, and
// at odd places of its range (off the grid of those with a step below 1).
inline std::vector<Setting> settingsToKeep()
{
    const auto byIndex = [] (const juce::NormalisableRange<float>& range) { return range.interval >= 1.0f; };
    return {
        { "defaults", [] (const auto&, float plainDefault, int) { return plainDefault; } },
        { "range starts", [] (const auto& range, float, int) { return range.start; } },
        { "range ends", [] (const auto& range, float, int) { return range.end; } },
        { "just inside the ends", [byIndex] (const auto& range, float, int i) {
              if (byIndex (range))
                  return i % 2 == 0 ? range.start : range.end;
              return i % 2 == 0 ? std::nextafter (range.start, range.end) : std::nextafter (range.end, range.start);
          } },
        { "odd values", [byIndex] (const auto& range, float, int i) {
              const float share[] = { 0.123456789f, 1.0f / 3.0f, 0.5f, 0.987654321f, 1.0e-6f, 0.7071f };
              const float value = range.start + (range.end - range.start) * share[i % 6];
              return byIndex (range) ? std::round (value) : value;
          } },
    };
}

// Plain values by parameter ID.
using PlainValues = std::map<juce::String, float>;

inline PlainValues picked (const Pick& pick)
{
    NimbReverbAudioProcessor reference;
    PlainValues values;
    int index = 0;
    for (auto* parameter : reference.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // A fresh instance holds each default exactly; its normalised form may not.
        values[ranged->getParameterID()] = pick (ranged->getNormalisableRange(), nimb::plainValueOf (*ranged), index++);
    }
    return values;
}

// A session block (binary XML) holding these plain values in each slot, every
// digit of each float written out.
inline juce::MemoryBlock sessionWith (const PlainValues& slotA, const PlainValues& slotB, bool usingB)
{
    const auto slot = [] (const PlainValues& values) {
        auto set = std::make_unique<juce::XmlElement> ("PARAMETERS");
        for (const auto& [id, value] : values)
        {
            char digits[40];
            std::snprintf (digits, sizeof digits, "%.17g", (double) value);
            auto* param = set->createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", juce::String (digits));
        }
        return set.release();
    };

    juce::XmlElement root ("NimbReverbState");
    root.setAttribute ("usingB", usingB ? "1" : "0");
    root.addChildElement (slot (slotA));
    root.addChildElement (slot (slotB));
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

// The values stored in slot 0 (A) or 1 (B) of a session block, read with every digit.
inline PlainValues storedValues (const juce::MemoryBlock& block, int slot)
{
    PlainValues values;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr || xml->getChildElement (slot) == nullptr)
        return values;
    for (const auto* param : xml->getChildElement (slot)->getChildIterator())
        values[param->getStringAttribute ("id")] = (float) std::strtod (param->getStringAttribute ("value").toRawUTF8(), nullptr);
    return values;
}

// The parameters whose values differ, each with both values in full; empty when none do.
inline std::string differences (const PlainValues& actual, const PlainValues& expected)
{
    std::string listed;
    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find (id);
        if (found != actual.end() && found->second == value)
            continue;
        char line[160];
        std::snprintf (line, sizeof line, "%s: %.9g instead of %.9g; ", id.toRawUTF8(),
                       found == actual.end() ? std::nan ("") : (double) found->second, (double) value);
        listed += line;
    }
    return listed;
}
} // namespace nimb::test
