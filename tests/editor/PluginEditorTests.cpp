// The real editor on a processor, driven without a window: opening in every state, coordination
// with the host, the keys, the light following the space.

#include "editor/EditorTestKit.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "editor/window/PluginEditor.h"
#include "editor/window/SpaceLights.h"
#include "plugin/ProcessorTestKit.h"

#include <gtest/gtest.h>

namespace
{
using nimb::test::HostRecorder;

struct Editor : ::testing::Test
{
    NimbReverbAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.getParameterTree();
    double nowMs = 1000.0;

    void tick (NimbReverbAudioProcessorEditor& editor, int frames = 1, double frameMs = 20.0)
    {
        for (int i = 0; i < frames; ++i)
            editor.advanceFrame (nowMs += frameMs);
    }

    float value (const char* id) { return tree.getRawParameterValue (id)->load(); }
};

// Opening used to run the FREEZE button's coordination from its attachment's first update,
// before the display and the space card existed.
TEST_F (Editor, OpensInEveryStateOfTheSwitchesAndEverySpace)
{
    struct Case { float freeze, bypass, space; };

    for (const auto& c : { Case { 1, 0, 0 }, Case { 0, 1, 3 }, Case { 1, 1, 7 }, Case { 1, 1, 6 } })
    {
        nimb::test::setParameter (processor, "freeze", c.freeze);
        nimb::test::setParameter (processor, "bypass", c.bypass);
        nimb::test::setParameter (processor, "space", c.space);

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        auto& nimbEditor = dynamic_cast<NimbReverbAudioProcessorEditor&> (*editor);
        EXPECT_EQ (nimbEditor.getFreezeButton().getToggleState(), c.freeze > 0.5f);
        EXPECT_EQ (nimbEditor.getBypassButton().getToggleState(), c.bypass > 0.5f);
        EXPECT_EQ (nimbEditor.getLight().getLastSpace(), (int) c.space);
        EXPECT_EQ (nimbEditor.getSpaceCard().getSpace(), (int) c.space);
        EXPECT_EQ (editor->getWidth(), 1100);
        tick (nimbEditor, 30);
        processor.editorBeingDeleted (editor.get());
    }
}

// A session saved with either slot active opens with that slot lit, and only that one.
TEST_F (Editor, ASessionReopenedLightsTheSlotItWasSavedWith)
{
    for (const auto usingB : { true, false })
    {
        SCOPED_TRACE (usingB ? "saved with B" : "saved with A");
        NimbReverbAudioProcessor saved;
        saved.setActiveSlot (usingB);
        juce::MemoryBlock session;
        saved.getStateInformation (session);

        NimbReverbAudioProcessor reopened;
        reopened.setStateInformation (session.getData(), (int) session.getSize());
        ASSERT_EQ (reopened.isUsingB(), usingB);
        std::unique_ptr<juce::AudioProcessorEditor> editor (reopened.createEditorIfNeeded());
        auto& nimbEditor = dynamic_cast<NimbReverbAudioProcessorEditor&> (*editor);
        tick (nimbEditor);

        EXPECT_EQ (nimbEditor.getSlotButton (true).getToggleState(), usingB);
        EXPECT_EQ (nimbEditor.getSlotButton (false).getToggleState(), ! usingB);
        reopened.editorBeingDeleted (editor.get());
    }
}

// The Standalone application's window opens at the size it had when it was last closed; a plug-in's
// editor leaves its size to the host.
TEST (StandaloneEditor, OpensAtTheSizeItWasClosedAt)
{
    const auto opened = [] (juce::AudioProcessor::WrapperType wrapper, juce::Point<int> resizeTo)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        NimbReverbAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::Point<int> size;
        {
            NimbReverbAudioProcessorEditor editor (processor);
            size = { editor.getWidth(), editor.getHeight() };
            editor.setSize (resizeTo.x, resizeTo.y);
        }
        return size;
    };

    opened (juce::AudioProcessor::wrapperType_Standalone, { 1300, 875 });
    EXPECT_EQ (opened (juce::AudioProcessor::wrapperType_Standalone, { 1100, 740 }), juce::Point<int> (1300, 875));
    EXPECT_EQ (opened (juce::AudioProcessor::wrapperType_VST3, { 1500, 1009 }), juce::Point<int> (1100, 740));
    EXPECT_EQ (opened (juce::AudioProcessor::wrapperType_Standalone, { 1100, 740 }), juce::Point<int> (1100, 740));
}

plexa::glass::FlatMeter& meterNamed (juce::Component& editor, const juce::String& name)
{
    for (auto* child : editor.getChildren())
        if (auto* meter = dynamic_cast<plexa::glass::FlatMeter*> (child); meter != nullptr && meter->name == name)
            return *meter;

    throw std::logic_error ("no meter " + name.toStdString());
}

// A host that asks for the editor twice gets two on one processor. A drain empties the display's
// ring and a look at the meters' peaks resets them, so only the host's active editor may do either,
// or each would show half of the audio; the other editor only looks. Here the second editor ticks
// first each frame, and a click sits in the second of the frame's six blocks.
TEST_F (Editor, OnlyTheActiveOfTwoEditorsConsumesThePublishedAudio)
{
    constexpr int block = 128, blocksPerFrame = 6;
    std::unique_ptr<juce::AudioProcessorEditor> active (processor.createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
    auto& reader = dynamic_cast<NimbReverbAudioProcessorEditor&> (*active);
    auto& looker = dynamic_cast<NimbReverbAudioProcessorEditor&> (*second);
    processor.prepareToPlay (48000.0, block);
    tick (looker);
    tick (reader);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio (2, block);

    for (int frame = 0; frame < 3; ++frame)
    {
        for (int b = 0; b < blocksPerFrame; ++b)
        {
            audio.clear();
            if (b == 1)
                audio.setSample (0, 50, 0.5f);
            processor.processBlock (audio, midi);
        }

        tick (looker);
        tick (reader);
        EXPECT_EQ (reader.getDisplay().getTailLight().getAnalysis ().samplesAnalysedLastFrame(), block * blocksPerFrame) << frame;
        EXPECT_EQ (looker.getDisplay().getTailLight().getAnalysis ().samplesAnalysedLastFrame(), 0) << frame;
        EXPECT_NEAR (meterNamed (reader, "IN").peakDb, -6.02f, 0.01f) << frame;
    }

    EXPECT_EQ (looker.getDisplay().getTailLight().getAnalysis ().largestDisplayedLevel(), 0.0f);
    second.reset();
    processor.editorBeingDeleted (active.get());
}

// A host that stops calling the processor (transport stopped) leaves the last published levels standing;
// the meters fall once no block has come for 300 ms, and light again with the next one.
TEST_F (Editor, MetersFallWhenTheHostStopsCallingAndRiseWhenItCallsAgain)
{
    constexpr int block = 256;
    NimbReverbAudioProcessorEditor editor (processor);
    processor.prepareToPlay (48000.0, block);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio (2, block);
    auto& in = meterNamed (editor, "IN");

    const auto play = [&] (int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            for (int b = 0; b < 4; ++b)
            {
                for (int channel = 0; channel < 2; ++channel)
                    juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.5f, block);
                processor.processBlock (audio, midi);
            }
            tick (editor);
        }
    };

    play (20);
    ASSERT_GT (in.smoothRmsDb, -10.0f);

    tick (editor, 10);   // 200 ms without a block: still what was playing
    EXPECT_GT (in.smoothRmsDb, -10.0f);
    tick (editor, 100);  // two more seconds
    EXPECT_LT (in.smoothRmsDb, in.floorDb);
    EXPECT_LT (in.holdDb, in.floorDb);

    play (10);
    EXPECT_GT (in.smoothRmsDb, -10.0f);
    processor.releaseResources();
}

TEST_F (Editor, HostAutomationOfASwitchLeavesTheUsersEditOpen)
{
    NimbReverbAudioProcessorEditor editor (processor);
    auto& size = editor.getHeroKnob (1);
    size.getEntry()->beginEdit();
    size.getEntry()->getTextEditor().setText ("150");

    for (const auto* id : { "freeze", "bypass" })
    {
        nimb::test::setParameter (processor, id, 1.0f);
        nimb::test::setParameter (processor, id, 0.0f);
    }

    EXPECT_TRUE (size.getEntry()->isEditing());
    EXPECT_TRUE (size.getEntry()->commitEdit());
    EXPECT_EQ (value ("size"), 150.0f);
}

TEST_F (Editor, TheDisplayIsLaidOutFromItsReservesAtOnce)
{
    NimbReverbAudioProcessorEditor editor (processor);
    const auto first = editor.getDisplay().getPlotBounds();
    editor.getDisplay().resized();
    EXPECT_EQ (editor.getDisplay().getPlotBounds(), first);
    EXPECT_LE (first.getRight(), (float) (editor.getLayout().body.getRight() - editor.getLayout().displayMeterReserve));
    EXPECT_LE (first.getBottom(), (float) (editor.getLayout().body.getBottom() - editor.getLayout().displayBottomReserve) + 1.0f);
}

TEST_F (Editor, KeysToggleSlotFreezeAndBypassEachInOneGesture)
{
    NimbReverbAudioProcessorEditor editor (processor);
    HostRecorder freezeHost (*tree.getParameter ("freeze")), bypassHost (*tree.getParameter ("bypass"));

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (processor.isUsingB());
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (processor.isUsingB());
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::shiftModifier, 'A')));
    EXPECT_FALSE (processor.isUsingB());

    freezeHost.calls.clear(); // a slot switch sets every parameter
    bypassHost.calls.clear();
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('f')));
    EXPECT_EQ (value ("freeze"), 1.0f);
    EXPECT_EQ (freezeHost.calls, "bve");
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('b')));
    EXPECT_EQ (value ("bypass"), 1.0f);
    EXPECT_EQ (bypassHost.calls, "bve");

    // The sheet: "?" opens it, keys do nothing while it shows, Escape closes it once.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('/', juce::ModifierKeys::shiftModifier, '?')));
    ASSERT_NE (editor.getShortcutSheet(), nullptr);
    EXPECT_TRUE (editor.getShortcutSheet()->isVisible());
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('f')));
    EXPECT_EQ (value ("freeze"), 1.0f);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor.getShortcutSheet()->isVisible());
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (Editor, TheLightFollowsTheSpaceWhereverItIsSet)
{
    NimbReverbAudioProcessorEditor editor (processor);
    tick (editor, 30);
    EXPECT_FALSE (editor.getWakeAnimation().isActive());
    EXPECT_FALSE (editor.getLight().isAnimating());

    // Automation, a preset or a restore: the next tick relights the window and the card.
    nimb::test::setParameter (processor, "space", 6.0f);
    tick (editor);
    EXPECT_EQ (editor.getLight().getLastSpace(), 6);
    EXPECT_TRUE (editor.getLight().isAnimating());
    EXPECT_EQ (editor.getSpaceCard().getSpace(), 6);
    EXPECT_EQ (editor.getHeroKnob (2).getLabel(), "WINDOW");

    tick (editor, 16);
    EXPECT_FALSE (editor.getLight().isAnimating());
    EXPECT_EQ (editor.getLight().key(), nimb::theme::spaceLight (6).key);
}

TEST_F (Editor, DormantKnobsFollowSyncAndDuck)
{
    NimbReverbAudioProcessorEditor editor (processor);
    tick (editor);
    EXPECT_TRUE (editor.getStripKnob (1).isDormant());  // ATK while DUCK is 0
    EXPECT_FALSE (editor.getHeroKnob (0).isDormant());

    nimb::test::setParameter (processor, "duckAmount", 10.0f);
    nimb::test::setParameter (processor, "predelaySync", 6.0f); // a division, but no tempo yet
    tick (editor);
    EXPECT_FALSE (editor.getStripKnob (1).isDormant());
    EXPECT_FALSE (editor.getHeroKnob (0).isDormant());
    EXPECT_TRUE (editor.getReadout().syncWithoutTempo);
}

TEST_F (Editor, ReducedEffectsSlowTheTick)
{
    NimbReverbAudioProcessorEditor editor (processor);
    EXPECT_DOUBLE_EQ (editor.getMinFrameInterval(), 0.0125);
    editor.setReducedEffects (true);
    EXPECT_DOUBLE_EQ (editor.getMinFrameInterval(), 0.03);
    EXPECT_TRUE (editor.getDisplay().isReducedEffects());
    editor.setReducedEffects (false);
    EXPECT_DOUBLE_EQ (editor.getMinFrameInterval(), 0.0125);
    EXPECT_FALSE (editor.getDisplay().isReducedEffects());
}

TEST_F (Editor, AResizeEndsAnOpenEntryAndOneAskedForWhileEndingIsLaidOutToo)
{
    NimbReverbAudioProcessorEditor editor (processor);
    auto& decay = editor.getHeroKnob (2);
    decay.getEntry()->beginEdit();
    editor.setSize (922, 620);
    EXPECT_FALSE (decay.getEntry()->isEditing());
    EXPECT_NEAR (editor.getLayout().scale, 620.0f / 740.0f, 1e-4);

    // A host that answers the end of a gesture by resizing the window: the resize arrives while
    // interactions are being ended, and no second one follows to lay it out later.
    struct ResizingHost : juce::AudioProcessorParameter::Listener
    {
        NimbReverbAudioProcessorEditor& editor;
        explicit ResizingHost (NimbReverbAudioProcessorEditor& e) : editor (e) {}
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { if (! starting) editor.setSize (1650, 1110); }
    } host (editor);

    decay.getParameter()->addListener (&host);
    decay.getEntry()->mouseWheelMove (nimb::test::mouseEventAt (*decay.getEntry(), {}, 0), nimb::test::notch (1.0f));
    editor.endInteractions();
    decay.getParameter()->removeListener (&host);
    EXPECT_EQ (editor.getWidth(), 1650);
    const auto expected = nimb::ui::EditorLayout::forSize (1650, 1110);
    EXPECT_FLOAT_EQ (editor.getLayout().scale, 1.35f);
    EXPECT_EQ (editor.getBypassButton().getBounds(), expected.bypass);
    EXPECT_EQ (editor.getOptionsButton().getBounds(), expected.options);
    EXPECT_EQ (editor.getDisplay().getBounds(), expected.body);
}
} // namespace
