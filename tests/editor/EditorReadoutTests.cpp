// Settings shown in two places read the same in both: the display's large readouts against the
// knobs of the same settings, and the decay bands' texts against each other.

#include "editor/EditorTestKit.h"

#include "PluginProcessor.h"
#include "editor/display/LightField.h"
#include "editor/window/PluginEditor.h"
#include "plugin/ProcessorTestKit.h"

#include <gtest/gtest.h>

namespace
{
struct Readouts : ::testing::Test
{
    NimbReverbAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> owned { processor.createEditorIfNeeded() };
    NimbReverbAudioProcessorEditor& editor = dynamic_cast<NimbReverbAudioProcessorEditor&> (*owned);
    double nowMs = 1000.0;

    ~Readouts() override { processor.editorBeingDeleted (owned.get()); }

    void set (const char* id, float value)
    {
        nimb::test::setParameter (processor, id, value);
        editor.advanceFrame (nowMs += 20.0);
    }

    static constexpr int decayKnob = 2, mixKnob = 8;
};

TEST_F (Readouts, TheLargeReadoutsReadExactlyAsTheirKnobs)
{
    auto& display = editor.getDisplay();
    auto& decay = editor.getHeroKnob (decayKnob);
    auto& mix = editor.getStripKnob (mixKnob);
    ASSERT_EQ (decay.getParameter()->getParameterID(), "decay");
    ASSERT_EQ (mix.getParameter()->getParameterID(), "mix");

    for (int space = 0; space < 8; ++space)
    {
        set ("space", (float) space);

        for (const auto seconds : { 0.1f, 0.347f, 1.2f, 2.0f, 3.607f, 9.996f, 12.34f, 60.0f })
        {
            set ("decay", seconds);
            EXPECT_EQ (display.getReadouts().decayReadout ().joined(), decay.getValueText()) << "space " << space << ", " << seconds << " s";
        }
    }

    // The case as reported: 2 s stored, Nonlin plays and shows its 1.2 s window.
    set ("space", 6.0f);
    set ("decay", 2.0f);
    EXPECT_EQ (decay.getValueText(), "1.20 s");
    EXPECT_EQ (display.getReadouts().decayReadout ().number, "1.20");
    EXPECT_EQ (display.getReadouts().decayReadout ().unit, "s");

    for (const auto percent : { 0.0f, 25.0f, 25.3f, 66.6f, 100.0f })
    {
        set ("mix", percent);
        EXPECT_EQ (display.getReadouts().mixReadout ().joined(), mix.getValueText()) << percent << " %";
    }
}

TEST_F (Readouts, ABandsRatioAndTimeReadTheSameInItsEntryLabelAndTarget)
{
    set ("decay", 2.5f);
    set ("decayBand1", 1.3f);
    auto& display = editor.getDisplay();
    display.getContour().selectBand (1, true);
    editor.advanceFrame (nowMs += 20.0);

    auto* entry = display.getContour().getEntry (1);
    ASSERT_NE (entry, nullptr);
    ASSERT_TRUE (entry->isEditing());
    EXPECT_EQ (entry->getTextEditor().getText(), "x1.30");
    // The target time in the DECAY knob's own format: 2.5 s x 1.3 = 3.25 s.
    EXPECT_EQ (display.getContour().getTargetText (), "3.25 s target");
    EXPECT_EQ (display.getContour().bandSecondsText (12.34f), "12.3 s");
}
} // namespace
