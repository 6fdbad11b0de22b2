// Saves, restores, slot switches and COPY from three threads at once, the way
// a host's save thread, its session loader and the editor can meet. Built with
// ThreadSanitizer this also reports any data race on the way.
//
// Every restored session holds two parameter patterns of one generation, one
// per slot. Switching and COPY only move or duplicate those patterns, so every
// saved session must hold, in each slot, one whole pattern, and both patterns
// must come from the same generation. A slot split between two patterns, or
// slots from two generations, means a save raced a switch or a restore.

#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int generations = 16;
constexpr auto runTime = std::chrono::seconds (3);

float patternValue (int code, int parameterIndex)
{
    return static_cast<float> ((code * 37 + (parameterIndex + 1) * 11) % 97) / 96.0f;
}

void setPattern (NimbReverbAudioProcessor& processor, int code)
{
    const auto parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (patternValue (code, i));
}

// Slot A holds code 2g, slot B code 2g + 1; odd generations leave A active.
juce::MemoryBlock sessionOfGeneration (int generation)
{
    NimbReverbAudioProcessor processor;
    setPattern (processor, 2 * generation);
    processor.setActiveSlot (true);
    setPattern (processor, 2 * generation + 1);
    if (generation % 2 == 1)
        processor.setActiveSlot (false);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

class PatternDecoder
{
public:
    explicit PatternDecoder (NimbReverbAudioProcessor& reference)
    {
        const auto parameters = reference.getParameters();
        for (int i = 0; i < parameters.size(); ++i)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]))
                entries.push_back ({ ranged->getParameterID(), ranged, i });
    }

    // The pattern code a stored slot holds throughout, or -1 when it holds none.
    int codeOf (const juce::XmlElement& slot) const
    {
        std::vector<float> stored (entries.size(), -1.0f);
        for (const auto* param : slot.getChildIterator())
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (param->getStringAttribute ("id") == entries[i].id)
                    stored[i] = entries[i].parameter->convertTo0to1 ((float) param->getDoubleAttribute ("value"));

        for (int code = 0; code < 2 * generations; ++code)
        {
            bool matches = true;
            for (std::size_t i = 0; i < entries.size() && matches; ++i)
            {
                const auto expected = entries[i].parameter->convertTo0to1 (
                    entries[i].parameter->convertFrom0to1 (patternValue (code, entries[i].index)));
                matches = std::abs (stored[i] - expected) < 1.0e-3f;
            }
            if (matches)
                return code;
        }
        return -1;
    }

private:
    struct Entry
    {
        juce::String id;
        const juce::RangedAudioParameter* parameter;
        int index;
    };
    std::vector<Entry> entries;
};
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;

    std::vector<juce::MemoryBlock> sessions;
    for (int g = 0; g < generations; ++g)
        sessions.push_back (sessionOfGeneration (g));

    NimbReverbAudioProcessor processor;
    const PatternDecoder decoder (processor);
    processor.setStateInformation (sessions[0].getData(), (int) sessions[0].getSize());

    std::atomic<bool> running { true };
    std::atomic<int> saves { 0 }, inconsistent { 0 }, restores { 0 }, switches { 0 };

    std::thread saver ([&] {
        while (running.load())
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
            const int a = xml != nullptr && xml->getNumChildElements() == 2 ? decoder.codeOf (*xml->getChildElement (0)) : -1;
            const int b = xml != nullptr && xml->getNumChildElements() == 2 ? decoder.codeOf (*xml->getChildElement (1)) : -1;

            if (a < 0 || b < 0 || a / 2 != b / 2)
                if (inconsistent.fetch_add (1) < 5)
                    std::fprintf (stderr, "inconsistent session: slot A pattern %d, slot B pattern %d\n", a, b);
            ++saves;
        }
    });

    std::thread editor ([&] {
        std::minstd_rand random (1);
        int seen = 0;
        while (running.load())
        {
            if (random() % 4 == 0)
                processor.copyToOtherSlot();
            else
                processor.setActiveSlot (random() % 2 == 0);

            // What the editor's tick reads without the slot lock.
            seen += processor.isUsingB() + processor.isMixLocked() + processor.getRecordedPreset().get().program;
            ++switches;
        }
        juce::ignoreUnused (seen);
    });

    std::thread loader ([&] {
        std::minstd_rand random (2);
        while (running.load())
        {
            const auto& session = sessions[random() % sessions.size()];
            processor.setStateInformation (session.getData(), (int) session.getSize());
            ++restores;
        }
    });

    std::this_thread::sleep_for (runTime);
    running = false;
    saver.join();
    editor.join();
    loader.join();

    const bool passed = inconsistent.load() == 0 && saves.load() > 0 && restores.load() > 0 && switches.load() > 0;
    std::printf ("%d sessions saved during %d restores and %d switches or copies; %d inconsistent\n",
                 saves.load(), restores.load(), switches.load(), inconsistent.load());
    std::printf ("%d passed, %d failed\n", passed ? 1 : 0, passed ? 0 : 1);
    return passed ? 0 : 1;
}
