// The editor in a real window: keyboard focus decides who gets a key, and the display-driven
// tick runs on its own.

#include "editor/EditorTestKit.h"

#include "PluginProcessor.h"
#include "editor/window/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
struct EditorOnDesktop : ::testing::Test
{
    NimbReverbAudioProcessor processor;
    std::unique_ptr<NimbReverbAudioProcessorEditor> editor;

    void SetUp() override
    {
        editor = std::make_unique<NimbReverbAudioProcessorEditor> (processor);
        editor->setVisible (true);
        editor->addToDesktop (0);
        nimb::test::pumpMessagesFor (200.0);
    }

    void TearDown() override
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    float value (const char* id) { return processor.getParameterTree().getRawParameterValue (id)->load(); }
};

TEST_F (EditorOnDesktop, ALetterTypedIntoAValueBoxIsNotAShortcut)
{
    auto& size = editor->getHeroKnob (1);
    size.getEntry()->beginEdit();
    ASSERT_TRUE (size.getEntry()->getTextEditor().hasKeyboardFocus (false));

    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('f')));
    EXPECT_EQ (value ("freeze"), 0.0f);

    size.getEntry()->cancelEdit();
    editor->grabKeyboardFocus();
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('f')));
    EXPECT_EQ (value ("freeze"), 1.0f);
}

TEST_F (EditorOnDesktop, TheOpeningPlaysOutOnItsOwn)
{
    // Display frames or the watchdog's fallback tick the editor without any help from the test.
    nimb::test::pumpMessagesFor (1500.0);
    EXPECT_FALSE (editor->getWakeAnimation().isActive());
}
TEST_F (EditorOnDesktop, AnIdleWindowPaintsAlmostNothing)
{
    // Opened on a silent processor: once the opening has played and the display's light has
    // stood still (200 quiet frames), only the display's slow heartbeat (every 120th frame) paints.
    nimb::test::pumpMessagesFor (7500.0);
    const auto painted = editor->getPaintCount();
    nimb::test::pumpMessagesFor (1000.0);
    EXPECT_LE (editor->getPaintCount() - painted, 1);
}
} // namespace
