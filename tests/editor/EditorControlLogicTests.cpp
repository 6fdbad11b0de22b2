// The controls' texts and per-space behaviour, checked as tables.

#include "editor/EditorTestKit.h"

#include "PluginProcessor.h"
#include "plugin/ProcessorTestKit.h"
#include "editor/controls/ControlTexts.h"
#include "editor/window/EditorScale.h"
#include "editor/controls/ExactKnob.h"
#include "editor/controls/KnobDefinitions.h"
#include "editor/controls/KnobValueText.h"
#include "editor/controls/PredelayReadout.h"
#include "editor/controls/SpaceCard.h"
#include "editor/controls/SpaceRelabelling.h"

#include <gtest/gtest.h>

namespace
{
using nimb::ui::ExactKnob;
using nimb::ui::KnobValueFormat;

// Builds a knob the way the editor builds it from a definition table: the definition's parameter
// id and label, the vertical (non-compact) form, the definition's default and feel, then its unit
// and tooltip. The tests below therefore see exactly what the tables configure.
std::unique_ptr<ExactKnob> makeKnob (juce::AudioProcessorValueTreeState& tree, const nimb::ui::KnobDefinition& definition)
{
    auto knob = std::make_unique<ExactKnob> (tree, definition.parameterId, definition.label, false, definition.feel.defaultValue, definition.feel);
    knob->configureValue (definition.unit, nimb::ui::text::tooltip (definition.tip));
    return knob;
}

// Keeps only a tooltip's title, the part before the spaced dash that separates it from the
// explanation. When the dash is missing, JUCE's upToFirstOccurrenceOf returns the whole text.
juce::String head (const juce::String& tooltip) { return tooltip.upToFirstOccurrenceOf (juce::String::fromUTF8 (" — "), false, false); }

TEST (KnobValueText, ShowsUnitsAndReadsTypedUnits)
{
    const KnobValueFormat hz { "Hz", 0.0, 0.0, 20000.0 }, ms { "ms", 0.0, 0.0, 500.0 }, s { "s", 0.0, 0.0, 60.0 },
        db { "dB", 0.1, 0.0, 24.0 }, percent { "%", 0.1, 0.0, 100.0 }, plain { "", 0.5, 0.0, 100.0 }, whole { "%", 1.0, 0.0, 200.0 };

    // Display table: from a thousand hertz upward kHz takes over, so 1250 reads 1.25 kHz and 20000
    // reads 20 kHz. Seconds keep three significant figures, so 3.607 reads 3.61 s and 12.34 reads
    // 12.3 s. When rounding reaches the next decade the point moves, so 9.996 reads 10.0 s. Tiny
    // negatives lose their sign: -0.04 dB reads 0 dB and -0.0004 s reads 0.00 s.
    struct Shown { double value; KnobValueFormat format; const char* text; };
    for (const auto& c : { Shown { 20000.0, hz, "20 kHz" }, Shown { 440.0, hz, "440 Hz" }, Shown { 1250.0, hz, "1.25 kHz" },
                           Shown { 20.0000038, ms, "20 ms" }, Shown { 2.0, s, "2.00 s" }, Shown { 0.6, hz, "0.6 Hz" },
                           Shown { 3.607, s, "3.61 s" }, Shown { 9.996, s, "10.0 s" }, Shown { 12.34, s, "12.3 s" },
                           Shown { -3.5, db, "-3.5 dB" }, Shown { -0.04, db, "0 dB" }, Shown { -0.0004, s, "0.00 s" },
                           Shown { 35.0, percent, "35 %" }, Shown { -35.5, plain, "-35.5" }, Shown { 150.0, whole, "150 %" } })
        EXPECT_EQ (nimb::ui::knobValueToText (c.value, c.format), c.text) << c.text;

    // Parse table: a k suffix multiplies by 1000 in any letter case, with or without Hz. A typed
    // unit is converted into the knob's own unit, so 0.1s on the ms knob gives 100 and 800ms on
    // the seconds knob gives 0.8. Bare numbers are taken in the knob's unit, and surrounding
    // spaces are ignored.
    struct Typed { const char* text; KnobValueFormat format; float value; };
    for (const auto& c : { Typed { "12k", hz, 12000.0f }, Typed { "12kHz", hz, 12000.0f }, Typed { "12 KHZ", hz, 12000.0f },
                           Typed { "500", hz, 500.0f }, Typed { "500 Hz", hz, 500.0f }, Typed { "0.1s", ms, 100.0f },
                           Typed { "35 ms", ms, 35.0f }, Typed { "800ms", s, 0.8f }, Typed { " 4.5 ", s, 4.5f },
                           Typed { "-6 dB", db, -6.0f }, Typed { "-40", plain, -40.0f } })
    {
        const auto value = nimb::ui::knobTextToValue (juce::String::fromUTF8 (c.text), c.format);
        ASSERT_TRUE (value.has_value()) << c.text;
        EXPECT_FLOAT_EQ (*value, c.value) << c.text;
    }

    // Each of these must give an empty optional, not a number: empty or non-numeric text, an
    // unknown unit, a value that overflows float once scaled (1e39 kHz), text after the unit, and
    // nan.
    for (const auto* bad : { "", "abc", "12 parsecs", "1e39 kHz", "5 s5", "nan" })
        EXPECT_FALSE (nimb::ui::knobTextToValue (bad, hz).has_value()) << bad;
}

TEST (KnobValueText, BandRatiosReadWithTwoDecimalsEverywhere)
{
    struct Row { double ratio; const char* text; };
    // Ratios always carry an x and exactly two decimals, so 1.0404 rounds to x1.04 and 4 pads to
    // x4.00.
    for (const auto& row : { Row { 1.0, "x1.00" }, Row { 1.25, "x1.25" }, Row { 1.0404, "x1.04" }, Row { 0.25, "x0.25" },
                             Row { 4.0, "x4.00" } })
        EXPECT_EQ (nimb::ui::bandRatioText (row.ratio), row.text);
}

TEST (KnobValueText, CapLimitsWhatIsShownAndTyped)
{
    // With 1.2 in the third field the shown value is capped: 5.0 reads 1.20 s while 0.4 stays 0.40
    // s. Typed text above the cap ("5 s") is refused, while 900 ms converts to 0.9 s and is
    // accepted.
    const KnobValueFormat window { "s", 0.0, 1.2, 60.0 };

    EXPECT_EQ (nimb::ui::knobValueToText (5.0, window), "1.20 s");
    EXPECT_EQ (nimb::ui::knobValueToText (0.4, window), "0.40 s");
    EXPECT_FALSE (nimb::ui::knobTextToValue ("5 s", window).has_value());
    EXPECT_FLOAT_EQ (*nimb::ui::knobTextToValue ("900ms", window), 0.9f);
    // Beyond the parameter's own range the entry refuses it with its range message.
    EXPECT_FLOAT_EQ (*nimb::ui::knobTextToValue ("90", window), 90.0f);
}

TEST (ControlTexts, EveryTooltipHasATitleAndTheNonAsciiSignsSurvive)
{
    using nimb::ui::text::Tip;

    // Casts every integer from spaceSelector to options into a Tip, so the enumerators between
    // them must stay contiguous. Every tooltip must be non-empty, and all but the two tab tips
    // must carry the separator that head() cuts at.
    for (int tip = (int) Tip::spaceSelector; tip <= (int) Tip::options; ++tip)
    {
        const auto text = nimb::ui::text::tooltip ((Tip) tip);
        EXPECT_TRUE (text.isNotEmpty());

        if ((Tip) tip != Tip::textureTab && (Tip) tip != Tip::nimbTab)
        {
            EXPECT_TRUE (text.contains (juce::String::fromUTF8 (" — "))) << text;
        }
    }

    // The non-ASCII signs, written here as UTF-8, must come through the tooltip texts unchanged.
    EXPECT_TRUE (nimb::ui::text::tooltip (Tip::predelay).contains (juce::String::fromUTF8 ("0–500 ms")));
    EXPECT_TRUE (nimb::ui::text::tooltip (Tip::output).endsWith (juce::String::fromUTF8 ("±24 dB")));
    EXPECT_TRUE (nimb::ui::text::tooltip (Tip::regenTone).contains (juce::CharPointer_UTF8 ("\xe2\x88\x92" "100 dark")));
    // There are eight space tips and three era tips. Index 6 is titled NONLIN, and index 8, one
    // past the last, gives an empty string.
    EXPECT_EQ (nimb::ui::text::spaceTips().size(), 8);
    EXPECT_EQ (nimb::ui::text::eraTips().size(), 3);
    EXPECT_EQ (head (nimb::ui::text::spaceTip (6)), "NONLIN");
    EXPECT_TRUE (nimb::ui::text::spaceTip (8).isEmpty());
}

TEST (KnobDefinitions, EveryKnobNamesAParameterAndResetsToItsDefault)
{
    NimbReverbAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    int knobs = 0;

    // Across the four knob tables, each parameterId must exist in the tree. Each definition's
    // default must equal the parameter's default in real units, which convertFrom0to1 recovers
    // from the normalised default.
    for (const auto* table : { &nimb::ui::heroKnobDefinitions(), &nimb::ui::upperStripKnobDefinitions(),
                               &nimb::ui::bottomStripKnobDefinitions(), &nimb::ui::cardKnobDefinitions() })
        for (const auto& definition : *table)
        {
            auto* parameter = tree.getParameter (definition.parameterId);
            ASSERT_NE (parameter, nullptr) << definition.parameterId;
            EXPECT_FLOAT_EQ ((float) definition.feel.defaultValue, parameter->convertFrom0to1 (parameter->getDefaultValue())) << definition.label;
            ++knobs;
        }

    // The tables hold 21 knobs in total, so adding or removing one means changing this count.
    EXPECT_EQ (knobs, 21);
}

// What each space does to SIZE, DECAY, BLOOM and the card's modulation knobs.
TEST (SpaceRelabelling, EverySpaceAsATable)
{
    NimbReverbAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    const auto& hero = nimb::ui::heroKnobDefinitions();
    auto size = makeKnob (tree, hero[1]);
    auto decay = makeKnob (tree, hero[2]);
    auto bloom = makeKnob (tree, hero[3]);
    nimb::ui::SpaceCard card (tree);
    // Only decay is set, to 5 s. The table can then show what the knob displays per space, while
    // the stored value stays 5 throughout.
    nimb::test::setParameter (processor, "decay", 5.0f);

    // Space 2 renames SIZE to ER SIZE and makes BLOOM dormant. Space 6 renames DECAY and BLOOM to
    // WINDOW and SLOPE, ends decay's travel at 1.2 so the stored 5 s shows as 1.20 s, and makes
    // the card's modulation dormant. Only space 7 shows the Nimb page and tab. The last row
    // returns to 0 to prove every change is undone.
    struct Row { int space; const char* size; const char* decay; const char* bloom; bool bloomDormant; bool modDormant;
                 double decayEnd; const char* decayShown; const char* decayTip; const char* bloomTip; };
    const Row rows[] {
        { 0, "SIZE", "DECAY", "BLOOM", false, false, 60.0, "5.00 s", "DECAY", "BLOOM" },
        { 1, "SIZE", "DECAY", "BLOOM", false, false, 60.0, "5.00 s", "DECAY", "BLOOM" },
        { 2, "ER SIZE", "DECAY", "BLOOM", true, false, 60.0, "5.00 s", "DECAY", "BLOOM" },
        { 3, "SIZE", "DECAY", "BLOOM", false, false, 60.0, "5.00 s", "DECAY", "BLOOM" },
        { 4, "SIZE", "DECAY", "BLOOM", false, false, 60.0, "5.00 s", "DECAY", "BLOOM" },
        { 5, "SIZE", "DECAY", "BLOOM", false, false, 60.0, "5.00 s", "DECAY", "BLOOM" },
        { 6, "SIZE", "WINDOW", "SLOPE", false, true, 1.2, "1.20 s", "WINDOW", "SLOPE" },
        { 7, "SIZE", "DECAY", "BLOOM", false, false, 60.0, "5.00 s", "DECAY", "BLOOM" },
        { 0, "SIZE", "DECAY", "BLOOM", false, false, 60.0, "5.00 s", "DECAY", "BLOOM" }, // back from Nimb
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.space);
        // The card and the hero knobs are updated by separate calls, so each row needs both. The
        // card decides modRate/depth dormancy and the Nimb tab; relabelHeroKnobs decides the three
        // hero knobs.
        card.setSpace (row.space);
        nimb::ui::relabelHeroKnobs (row.space, *size, *decay, *bloom);

        EXPECT_EQ (size->getLabel(), row.size);
        EXPECT_EQ (decay->getLabel(), row.decay);
        EXPECT_EQ (bloom->getLabel(), row.bloom);
        EXPECT_EQ (bloom->isDormant(), row.bloomDormant);
        // A dormant knob must also disable its slider.
        EXPECT_EQ (bloom->getSlider().isEnabled(), ! row.bloomDormant);
        EXPECT_EQ (card.getKnob (nimb::ui::SpaceCard::modRate).isDormant(), row.modDormant);
        EXPECT_EQ (card.getKnob (nimb::ui::SpaceCard::depth).isDormant(), row.modDormant);
        EXPECT_DOUBLE_EQ (decay->getSlider().getMaximum(), row.decayEnd);
        EXPECT_EQ (decay->getValueText(), row.decayShown);
        EXPECT_EQ (head (decay->getTooltip()), row.decayTip);
        EXPECT_EQ (head (bloom->getTooltip()), row.bloomTip);
        EXPECT_EQ (card.isNimbPage(), row.space == 7);
        EXPECT_EQ (card.getNimbTab().isVisible(), row.space == 7);
        // Relabelling never touches the stored decay.
        EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue ("decay")->load(), 5.0f);
    }

    // In the gate space 0.4 s sits at the middle of the shortened travel.
    nimb::ui::relabelHeroKnobs (6, *size, *decay, *bloom);
    // In space 6 the slider places 0.4 s exactly at half its travel. Changing the range or mapping
    // used there moves this point.
    EXPECT_NEAR (decay->getSlider().valueToProportionOfLength (0.4), 0.5, 1e-9);
    // While awake, the slider shows the knob's own tooltip. In space 2 both the slider's tooltip
    // and the knob's description become the bloom-in-plate dormant message.
    EXPECT_EQ (bloom->getSlider().getTooltip(), bloom->getTooltip());
    nimb::ui::relabelHeroKnobs (2, *size, *decay, *bloom);
    EXPECT_EQ (bloom->getSlider().getTooltip(), nimb::ui::text::dormantMessage (nimb::ui::text::Dormant::bloomInPlate));
    EXPECT_EQ (bloom->getDescription(), nimb::ui::text::dormantMessage (nimb::ui::text::Dormant::bloomInPlate));
}

TEST (PredelayReadout, SyncedFreeAndWithoutTempo)
{
    // Choice 0 is free. Other choices are note values timed from the bpm: at 120 bpm a quarter is
    // 60000/120 = 500 ms, an eighth 250, a dotted eighth 375 and a sixteenth triplet 83.33. At 60
    // bpm a quarter would be 1000 ms but is held at 500. A sync choice with 0 or 20 bpm reports no
    // tempo and shows the manual value, and 99 clamps to the last choice.
    struct Row { int sync; double bpm; float manual; bool active; bool withoutTempo; float shown; const char* text; };
    const Row rows[] {
        { 0, 120.0, 20.0f, false, false, 20.0f, "PREDELAY FREE" },
        { 8, 120.0, 20.0f, true, false, 500.0f, "500.0 ms SYNC" },     // 1/4
        { 6, 120.0, 20.0f, true, false, 250.0f, "250.0 ms SYNC" },     // 1/8
        { 7, 120.0, 20.0f, true, false, 375.0f, "375.0 ms SYNC" },     // 1/8D
        { 2, 120.0, 20.0f, true, false, 83.333336f, "83.3 ms SYNC" }, // 1/16T
        { 8, 60.0, 20.0f, true, false, 500.0f, "500.0 ms SYNC" },      // a second, held at 500 ms
        { 8, 0.0, 35.0f, false, true, 35.0f, "NO TEMPO / MANUAL" },
        { 3, 20.0, 35.0f, false, true, 35.0f, "NO TEMPO / MANUAL" },
        { 0, 0.0, 35.0f, false, false, 35.0f, "PREDELAY FREE" },
        { 99, 120.0, 20.0f, true, false, 500.0f, "500.0 ms SYNC" },    // a choice beyond the list reads as the last
    };

    for (const auto& row : rows)
    {
        const auto readout = nimb::ui::PredelayReadout::from (row.sync, row.bpm, row.manual);
        EXPECT_EQ (readout.syncActive, row.active) << row.text;
        EXPECT_EQ (readout.syncWithoutTempo, row.withoutTempo) << row.text;
        EXPECT_FLOAT_EQ (readout.shownMs, row.shown) << row.text;
        EXPECT_EQ (readout.valueText(), row.text);
    }
}

TEST (EditorScale, SmallestDefaultAndLargestWindow)
{
    // The scale follows height against 740: 620/740 ≈ 0.838, and the design size gives 1.0. It is
    // bounded, so 1110/740 = 1.5 gives 1.35, and a 100×100 window gives 0.72.
    EXPECT_NEAR (nimb::ui::uiScaleFor (922, 620), 620.0f / 740.0f, 1e-6);
    EXPECT_FLOAT_EQ (nimb::ui::uiScaleFor (1100, 740), 1.0f);
    EXPECT_FLOAT_EQ (nimb::ui::uiScaleFor (1650, 1110), 1.35f);
    EXPECT_FLOAT_EQ (nimb::ui::uiScaleFor (100, 100), 0.72f);
}
} // namespace
