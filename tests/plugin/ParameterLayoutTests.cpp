/*
 * Checks that the processor exposes 33 parameters in a fixed host order, comparing each one by
 * index against the expectedLayout table for ID, name, label, version hint, range, skew and
 * default. A second test checks that every skewed range maps normalised 0.5 to a chosen centre
 * value. A third pins the text of the choice lists and the tempo-division lengths in quarter
 * notes. The first two tests each build their own processor, so the tests share no state.
 */
#include "Parameters.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One row per host parameter, given in the parameter's own units; a skew of 1 means a linear range
// and an interval of 0 means a continuous one.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    // defaultValue is in plain units, so the test converts the stored normalised default back
    // before comparing.
    float start, end, interval, skew, defaultValue;
    const char* label;
};

// Host order and every detail that sessions and preset files depend on.
const ExpectedParameter expectedLayout[] = {
    { "space", "Space", 0, 7, 1, 1, 0, "" },
    { "decay", "Decay", 0.1f, 60, 0, 0.20086433f, 2, "s" },
    { "size", "Size", 50, 200, 1, 1, 100, "%" },
    { "predelay", "Predelay", 0, 500, 0, 0.32691556f, 20, "ms" },
    { "predelaySync", "Predelay Sync", 0, 8, 1, 1, 0, "" },
    { "bloom", "Bloom", 0, 100, 0.1f, 1, 50, "%" },
    { "diffusion", "Diffusion", 0, 100, 0.1f, 1, 75, "%" },
    { "modRate", "Mod Rate", 0.1f, 5, 0, 0.30369458f, 0.6f, "Hz" },
    { "modDepth", "Mod Depth", 0, 100, 0.1f, 1, 35, "%" },
    { "earlyLate", "Early/Late", 0, 100, 0.1f, 1, 65, "%" },
    { "era", "Era", 0, 2, 1, 1, 0, "" },
    { "decayBand0", "Decay Low", 0.25f, 4, 0, 0.43067655f, 1, "x" },
    { "decayBand1", "Decay Low Mid", 0.25f, 4, 0, 0.43067655f, 1, "x" },
    { "decayBand2", "Decay Mid", 0.25f, 4, 0, 0.43067655f, 1, "x" },
    { "decayBand3", "Decay High Mid", 0.25f, 4, 0, 0.43067655f, 1, "x" },
    { "decayBand4", "Decay High", 0.25f, 4, 0, 0.43067655f, 1, "x" },
    { "decayBand5", "Decay Air", 0.25f, 4, 0, 0.43067655f, 1, "x" },
    { "freeze", "Freeze", 0, 1, 1, 1, 0, "" },
    { "lowCut", "Low Cut", 20, 1000, 0, 0.34313908f, 20, "Hz" },
    { "highCut", "High Cut", 1000, 20000, 0, 0.519211f, 20000, "Hz" },
    { "loTone", "Lo Tone", -12, 12, 0.1f, 1, 0, "dB" },
    { "hiTone", "Hi Tone", -12, 12, 0.1f, 1, 0, "dB" },
    { "duckAmount", "Duck", 0, 100, 0.1f, 1, 0, "%" },
    { "duckAttack", "Duck Attack", 1, 100, 0, 0.28906482f, 10, "ms" },
    { "duckRelease", "Duck Release", 20, 2000, 0, 0.4199159f, 400, "ms" },
    { "nimbBloom", "Nimb Bloom", 0, 100, 0.1f, 1, 25, "%" },
    { "nimbInterval", "Interval", 0, 4, 1, 1, 0, "" },
    { "nimbDecay", "Nimb Decay", 0, 100, 0.1f, 1, 40, "%" },
    { "nimbTone", "Nimb Tone", -100, 100, 0.5f, 1, 0, "" },
    { "width", "Width", 0, 200, 0.5f, 1, 100, "%" },
    { "mix", "Mix", 0, 100, 0.1f, 1, 25, "%" },
    { "outTrim", "Output", -24, 24, 0.1f, 1, 0, "dB" },
    { "bypass", "Bypass", 0, 1, 1, 1, 0, "" },
};

// Looks parameters up by host index rather than by ID, so the test checks their order as well as
// their content.
juce::RangedAudioParameter& parameterAt (NimbReverbAudioProcessor& processor, int index)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    EXPECT_NE (parameter, nullptr);
    return *parameter;
}
} // namespace

TEST (ParameterLayout, MatchesTheStoredInterfaceInHostOrder)
{
    NimbReverbAudioProcessor processor;
    // ASSERT stops the test on a count mismatch, because the loop below reads 33 entries from both
    // the table and the processor.
    ASSERT_EQ (processor.getParameters().size(), 33);

    for (int index = 0; index < 33; ++index)
    {
        const auto& expected = expectedLayout[index];
        auto& parameter = parameterAt (processor, index);
        // Labels every failure in this pass with the parameter ID, so a mismatch can be told apart
        // from the other 32 passes.
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (parameter.getParameterID(), expected.id);
        // A maximum length of 100 is long enough that no expected name gets cut short.
        EXPECT_EQ (parameter.getName (100), expected.name);
        EXPECT_EQ (parameter.getLabel(), expected.label);
        EXPECT_EQ (parameter.getVersionHint(), 1);

        const auto& range = parameter.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.start);
        EXPECT_FLOAT_EQ (range.end, expected.end);
        EXPECT_FLOAT_EQ (range.interval, expected.interval);
        EXPECT_FLOAT_EQ (range.skew, expected.skew);
        // The 1e-5 tolerance absorbs float rounding from the normalise and denormalise round trip.
        EXPECT_NEAR (range.convertFrom0to1 (parameter.getDefaultValue()), expected.defaultValue, 1e-5f);
        // A freshly built processor must already hold its default, with no reset needed.
        EXPECT_NEAR (range.convertFrom0to1 (parameter.getValue()), expected.defaultValue, 1e-5f);
        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_FALSE (parameter.isMetaParameter());
    }
}

TEST (ParameterLayout, SkewsPutTheirCentreValuesAtMidTravel)
{
    NimbReverbAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    const std::pair<const char*, float> centres[] = {
        { "decay", 2.0f }, { "predelay", 60.0f }, { "modRate", 0.6f }, { "decayBand3", 1.0f },
        { "lowCut", 150.0f }, { "highCut", 6000.0f }, { "duckAttack", 10.0f }, { "duckRelease", 400.0f },
    };

    // The tolerance scales with the centre value. For decay, 0.5^(1/0.20086) ≈ 0.0317, and 0.1 +
    // 59.9 × 0.0317 ≈ 2.0007, which is within 2 ± 0.0002.
    for (const auto& [id, centre] : centres)
        EXPECT_NEAR (tree.getParameter (id)->convertFrom0to1 (0.5f), centre, centre * 1.0e-4f) << id;
}

TEST (ParameterLayout, ChoiceListsAndTempoDivisions)
{
    EXPECT_EQ (nimb::param::spaceNames.joinIntoString (","), "Hall,Chamber,Plate,Room,Ambience,Cathedral,Nonlin,Nimb");
    // The short labels line up one-to-one with spaceNames, in the same order.
    EXPECT_EQ (nimb::theme::spaceShort.joinIntoString (","), "HALL,CHMB,PLATE,ROOM,AMB,CATH,NONLIN,NIMB");
    EXPECT_EQ (nimb::param::eraNames.joinIntoString (","), "Modern,Classic,Vintage");
    EXPECT_EQ (nimb::param::intervalNames.joinIntoString (","), "Octave Up,Fifth Up,Octave+Fifth,Octave Down,Detune");
    EXPECT_EQ (nimb::param::syncNames.joinIntoString (","), "Off,1/32,1/16T,1/16,1/8T,1/16D,1/8,1/8D,1/4");

    // Each entry is the length of the syncNames entry at the same index, in quarter notes. For
    // example, 1/16T is 1/4 × 2/3 ≈ 0.1667, and 1/8D is 1/2 × 1.5 = 0.75.
    const float quarters[] = { 0.0f, 0.125f, 0.16666667f, 0.25f, 0.33333334f, 0.375f, 0.5f, 0.75f, 1.0f };
    for (std::size_t i = 0; i < nimb::param::syncQuarters.size(); ++i)
        EXPECT_FLOAT_EQ (nimb::param::syncQuarters[i], quarters[i]);
}
