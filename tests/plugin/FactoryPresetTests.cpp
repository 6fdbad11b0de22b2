/*
 * Checks the factory preset table against the processor. The banks must run contiguously with
 * fixed sizes, each recorded value must lie inside its parameter's range, and chosen cells must
 * hold known values. Applying a preset must write its values through the parameter tree. valuesOf
 * turns one record into a map keyed by parameter ID, and the range, cell and apply tests all
 * compare against that map. HostEar listens while a preset is applied.
 */
#include "FactoryPresets.h"
#include "Parameters.h"
#include "ProcessorTestKit.h"

#include <gtest/gtest.h>

#include <map>

using nimb::presets::factory;

namespace
{
// Reads the raw atomic value, which is in the parameter's own units rather than normalised to
// 0..1, so it compares directly with the record's numbers.
float plainValue (NimbReverbAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

// Every value a record writes, by parameter ID.
std::map<juce::String, float> valuesOf (const nimb::presets::FactoryPreset& p)
{
    namespace id = nimb::param;
    // predelaySync and freeze have no field in the record and are expected as 0 for every preset;
    // space, era and nimbInterval are cast from the record's non-float fields.
    std::map<juce::String, float> values {
        { id::space, (float) p.space }, { id::decay, p.decay }, { id::size, p.size }, { id::predelay, p.predelay },
        { id::predelaySync, 0.0f }, { id::bloom, p.bloom }, { id::diffusion, p.diffusion }, { id::modRate, p.modRate },
        { id::modDepth, p.modDepth }, { id::earlyLate, p.earlyLate }, { id::era, (float) p.era }, { id::freeze, 0.0f },
        { id::lowCut, p.lowCut }, { id::highCut, p.highCut }, { id::loTone, p.loTone }, { id::hiTone, p.hiTone },
        { id::duckAmount, p.duckAmount }, { id::duckAttack, p.duckAttack }, { id::duckRelease, p.duckRelease },
        { id::nimbBloom, p.nimbBloom }, { id::nimbInterval, (float) p.nimbInterval }, { id::nimbDecay, p.nimbDecay },
        { id::nimbTone, p.nimbTone }, { id::width, p.width }, { id::mix, p.mix },
    };
    // One entry per decay band, keyed by decayBandId for indices 0 to numDecayBands - 1 and read
    // from the record's bands array.
    for (int band = 0; band < id::numDecayBands; ++band)
        values[id::decayBandId (band)] = p.bands[(std::size_t) band];
    return values;
}

// Counts what a host hears: value changes and gestures.
struct HostEar : juce::AudioProcessorListener
{
    // Counts each value change and each gesture begin separately, so the apply test can require
    // changes without gestures.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    int changes = 0, gestures = 0;
};
} // namespace

TEST (FactoryPresets, SixContiguousBanksInProgramOrder)
{
    const std::vector<std::pair<juce::String, int>> expected {
        { "Vocals", 8 }, { "Drums", 8 }, { "Guitars", 7 }, { "Keys & Synths", 7 }, { "Mix Bus", 5 }, { "FX & Sound Design", 8 },
    };

    std::vector<std::pair<juce::String, int>> banks;
    for (const auto& preset : factory)
    {
        // A new entry starts whenever the bank name differs from the previous preset's, so a split
        // bank shows up twice: Vocals, Drums, Vocals gives three entries and the comparison fails.
        if (banks.empty() || banks.back().first != preset.bank)
            banks.push_back ({ preset.bank, 0 });
        ++banks.back().second;
    }
    EXPECT_EQ (banks, expected);
}

TEST (FactoryPresets, EveryValueLiesInsideItsParameterRange)
{
    NimbReverbAudioProcessor processor;
    for (const auto& preset : factory)
        for (const auto& [id, value] : valuesOf (preset))
        {
            const auto& range = processor.getParameterTree().getParameter (id)->getNormalisableRange();
            // Plain values against the range's start and end; the fixed 0 for predelaySync and
            // freeze is checked here too.
            EXPECT_TRUE (value >= range.start && value <= range.end) << preset.name << " " << id << " = " << value;
        }
}

// Cells that a shifted column or row in the table would change.
TEST (FactoryPresets, DistinctiveCellsMatchTheirSounds)
{
    const struct
    {
        const char* preset;
        const char* id;
        float value;
    } cells[] = {
        { "Lead Vocal Plate", "decayBand5", 0.8f }, { "Ballad Plate", "hiTone", 1.5f },
        { "Filtered Long Vocal", "highCut", 10000.0f }, { "Vocal Nimb Sheen", "nimbTone", 25.0f },
        { "Ducked Vocal Hall", "duckRelease", 300.0f }, { "Drum Room 1.0", "bloom", 30.0f },
        { "Kick Chamber", "lowCut", 45.0f }, { "Gated Snare 80s", "era", 1.0f }, { "Big Room Toms", "size", 140.0f },
        { "Ambient Wash", "modDepth", 50.0f }, { "Pad Cathedral", "earlyLate", 85.0f },
        { "Detune Ensemble", "nimbInterval", 4.0f }, { "Fifth Cloud", "nimbDecay", 70.0f },
        { "Wide Hall Send", "width", 160.0f }, { "Wide Hall Send", "mix", 100.0f },
        { "Infinite Cavern", "decay", 20.0f }, { "Octave Down Deep", "nimbTone", -40.0f },
        { "Duck Pump", "duckAttack", 5.0f }, { "Tape Wobble Hall", "modRate", 2.5f }, { "Tape Wobble Hall", "era", 1.0f },
    };

    for (const auto& cell : cells)
    {
        // Presets are matched by name. A name missing from the table stops the test, and .at
        // throws for an ID that valuesOf does not write.
        const auto* preset = std::find_if (factory.begin(), factory.end(),
                                           [&] (const auto& p) { return juce::String (p.name) == cell.preset; });
        ASSERT_NE (preset, factory.end()) << cell.preset;
        EXPECT_FLOAT_EQ (valuesOf (*preset).at (cell.id), cell.value) << cell.preset << " " << cell.id;
    }
}

TEST (FactoryPresets, ApplyingWritesEveryRecordedValueAndLeavesTrimAndBypass)
{
    for (int index = 0; index < nimb::presets::numFactoryPresets; ++index)
    {
        const auto& preset = factory[(std::size_t) index];
        SCOPED_TRACE (preset.name);

        // Each preset is applied once with the mix kept and once without, each time on a fresh
        // processor so one application cannot carry into the next.
        for (const bool keepMix : { false, true })
        {
            NimbReverbAudioProcessor processor;
            // Before applying, predelaySync and freeze are set away from 0 so the preset must
            // reset them. Mix is set to 77 so keepMix can be seen holding it. outTrim and bypass
            // must keep these values afterwards.
            nimb::test::setParameter (processor, "predelaySync", 4.0f);
            nimb::test::setParameter (processor, "freeze", 1.0f);
            nimb::test::setParameter (processor, "outTrim", -6.0f);
            nimb::test::setParameter (processor, "bypass", 1.0f);
            nimb::test::setParameter (processor, "mix", 77.0f);

            HostEar ear;
            processor.addListener (&ear);
            nimb::presets::applyPreset (processor.getParameterTree(), index, keepMix);
            processor.removeListener (&ear);

            for (const auto& [id, value] : valuesOf (preset))
            {
                const float expected = (id == "mix" && keepMix) ? 77.0f : value;
                // The tolerance scales with the value. It is 1e-3 for magnitudes up to 1; a
                // highCut of 10000 allows 10.
                EXPECT_NEAR (plainValue (processor, id), expected, 1.0e-3f * std::max (1.0f, std::abs (expected))) << id;
            }
            EXPECT_FLOAT_EQ (plainValue (processor, "outTrim"), -6.0f);
            EXPECT_FLOAT_EQ (plainValue (processor, "bypass"), 1.0f);
            // The host must hear the writes, but applying a preset opens no gesture.
            EXPECT_GT (ear.changes, 0);
            EXPECT_EQ (ear.gestures, 0);
        }
    }
}

TEST (FactoryPresets, IndicesOutsideTheTableChangeNothing)
{
    NimbReverbAudioProcessor processor;
    nimb::test::setParameter (processor, "decay", 7.0f);
    juce::MemoryBlock before, after;
    processor.getStateInformation (before);

    // One index below the table, one just past its end and one far beyond; comparing the whole
    // saved state catches a write to any parameter.
    for (const int index : { -1, nimb::presets::numFactoryPresets, 1000 })
        nimb::presets::applyPreset (processor.getParameterTree(), index, false);

    processor.getStateInformation (after);
    EXPECT_EQ (before, after);
}
