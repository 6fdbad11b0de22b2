// libFuzzer target for restoring a session. Whatever block a host hands over,
// setStateInformation must return without crashing, hanging or allocating
// without bound (libFuzzer's -timeout and -rss_limit_mb watch the last two),
// and afterwards every parameter must be finite, inside its range and, for
// choices and switches, on a whole index. What it then saves must restore
// into a fresh instance and save again with the same flags, recorded preset
// and slot values (values may move by a rounding step of a skewed range).
//
// Every input builds a fresh instance for the round trip, so this target runs
// about 150 inputs a second; session_parse_fuzz runs the parse-and-sanitise
// layer alone, far faster. Both read their input the same way
// (SessionFuzzInput.h).

#include "PluginProcessor.h"
#include "SessionFuzzInput.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "session restore broke its contract: %s\n", what);
        std::abort();
    }
}

void requireSaneParameters (NimbReverbAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        require (ranged != nullptr, "every parameter is ranged");

        const float value = processor.getParameterTree().getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        require (std::isfinite (value), "parameter values are finite");
        require (value >= range.start && value <= range.end, "parameter values lie in their ranges");

        if (dynamic_cast<juce::AudioParameterChoice*> (ranged) != nullptr || dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            require (value == std::round (value), "choices and switches sit on a whole index");
    }

    const int program = processor.getRecordedPreset().get().program;
    require (program >= -1 && program < processor.getNumPrograms(), "the recorded program exists or is none");
}

void requireSameSession (NimbReverbAudioProcessor& reference, const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto first = juce::AudioProcessor::getXmlFromBinary (a.getData(), static_cast<int> (a.getSize()));
    const auto second = juce::AudioProcessor::getXmlFromBinary (b.getData(), static_cast<int> (b.getSize()));
    require (first != nullptr && second != nullptr, "saved sessions parse");
    require (first->getNumAttributes() == second->getNumAttributes(), "the same root attributes come back");
    for (int i = 0; i < first->getNumAttributes(); ++i)
        require (first->getAttributeName (i) == second->getAttributeName (i)
                     && first->getAttributeValue (i) == second->getAttributeValue (i),
                 "the flags and the recorded preset come back");

    require (first->getNumChildElements() == 2 && second->getNumChildElements() == 2, "both slots are saved");
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto* before = first->getChildElement (slot);
        const auto* after = second->getChildElement (slot);
        require (before->getNumChildElements() == after->getNumChildElements(), "every parameter is saved");
        for (int i = 0; i < before->getNumChildElements(); ++i)
        {
            const auto id = before->getChildElement (i)->getStringAttribute ("id");
            require (after->getChildElement (i)->getStringAttribute ("id") == id, "parameters keep their order");
            auto* parameter = reference.getParameterTree().getParameter (id);
            require (parameter != nullptr, "only known parameters are saved");
            const auto normalised = [parameter] (const juce::XmlElement* param) {
                return parameter->convertTo0to1 ((float) param->getDoubleAttribute ("value"));
            };
            require (std::abs (normalised (before->getChildElement (i)) - normalised (after->getChildElement (i))) < 1.0e-5f,
                     "slot values come back");
        }
    }
}
} // namespace

// JUCE and the long-lived instance stay alive until the process ends: torn
// down by static destructors they would outlive the message manager.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static auto* juceForTheRun = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceForTheRun);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // One instance across inputs, as a host keeps its plug-in across restores.
    static auto& processor = *new NimbReverbAudioProcessor();

    const auto block = nimb::fuzz::blockFor (data, size);
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    requireSaneParameters (processor);

    juce::MemoryBlock saved, savedAgain;
    processor.getStateInformation (saved);

    NimbReverbAudioProcessor fresh;
    fresh.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    require (fresh.getRecordedPreset().getRestoreCount() == 1, "a saved session is accepted");
    fresh.getStateInformation (savedAgain);
    requireSameSession (fresh, saved, savedAgain);
    return 0;
}
