// The controls painted into images, as a host window would show them.

#include "editor/EditorTestKit.h"

#include "PluginProcessor.h"
#include "editor/controls/BarPanel.h"
#include "editor/controls/ControlTexts.h"
#include "editor/controls/ExactKnob.h"
#include "editor/controls/KnobDefinitions.h"
#include "editor/window/NimbLookAndFeel.h"
#include "editor/window/PluginEditor.h"
#include "editor/controls/SpaceCard.h"

#include <gtest/gtest.h>

namespace
{
// Fixture members outlive the components each test builds, since those are locals of the test
// body. Each test still detaches the look-and-feel before its component goes.
struct Rendering : ::testing::Test
{
    NimbReverbAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.getParameterTree();
    nimb::ui::NimbLookAndFeel look;
};

TEST_F (Rendering, DormantKnobShowsItsMarkBesideTheLabel)
{
    // The BLOOM definition is checked in both layouts: compact at 150×60 and vertical at 130×134.
    for (const auto compact : { false, true })
    {
        SCOPED_TRACE (compact ? "compact" : "vertical");
        const auto& definition = nimb::ui::heroKnobDefinitions()[3];
        nimb::ui::ExactKnob bloom (tree, definition.parameterId, definition.label, compact, definition.feel.defaultValue, definition.feel);
        bloom.configureValue (definition.unit, {});
        bloom.setLookAndFeel (&look);
        bloom.setBounds (0, 0, compact ? 150 : 130, compact ? 60 : 134);

        // The label row is taken once, and both snapshots are compared inside it. Going dormant
        // must push ink more than 20 pixels further right than the bare label does.
        const auto labelRow = bloom.getLabelBounds();
        const auto awake = bloom.createComponentSnapshot (bloom.getLocalBounds(), true, 1.0f);
        bloom.setDormant (true, "dormant");
        const auto dormant = bloom.createComponentSnapshot (bloom.getLocalBounds(), true, 1.0f);

        // The mark makes the label line reach well to the right of the bare label.
        EXPECT_GT (nimb::test::rightmostInk (dormant, labelRow), nimb::test::rightmostInk (awake, labelRow) + 20);
        bloom.setLookAndFeel (nullptr);
    }
}

// A dormant knob says in plain words that the sound does not use its value now, and says it in
// full beside every label that can go dormant, at the smallest, default and largest window.
TEST_F (Rendering, DormantKnobsSayUnusedInFullAtEveryWindowSize)
{
    // The editor comes from the processor, so the processor is told through editorBeingDeleted
    // before the unique_ptr deletes it.
    std::unique_ptr<juce::AudioProcessorEditor> owned (processor.createEditorIfNeeded());
    auto& editor = dynamic_cast<NimbReverbAudioProcessorEditor&> (*owned);
    auto& card = editor.getSpaceCard();
    nimb::ui::ExactKnob* const dormantOnes[] { &editor.getHeroKnob (0), &editor.getHeroKnob (3),
                                               &editor.getStripKnob (1), &editor.getStripKnob (2),
                                               &card.getKnob (nimb::ui::SpaceCard::modRate),
                                               &card.getKnob (nimb::ui::SpaceCard::depth) };

    for (const auto size : { juce::Point<int> (922, 620), juce::Point<int> (1100, 740), juce::Point<int> (1650, 1110) })
    {
        editor.setSize (size.x, size.y);

        for (auto* knob : dormantOnes)
        {
            SCOPED_TRACE (knob->getLabel() + " at " + juce::String (size.x) + " x " + juce::String (size.y));
            knob->setDormant (true, "why");
            // labelLine gives the text and font the knob draws. It must start with the label, end
            // in UNUSED after a space or the non-ASCII separator, avoid STORED, and fit the label
            // width at each window size. Each knob is woken again before the next one is checked.
            const auto line = knob->labelLine();

            EXPECT_TRUE (line.text.startsWith (knob->getLabel())) << line.text;
            EXPECT_TRUE (line.text.endsWith (" UNUSED") || line.text.endsWith (juce::String::fromUTF8 ("\xc2\xb7UNUSED")))
                << line.text;
            EXPECT_FALSE (line.text.contains ("STORED"));
            EXPECT_LE (line.font.getStringWidthFloat (line.text), (float) knob->getLabelBounds().getWidth()) << line.text;
            knob->setDormant (false, {});
        }
    }

    processor.editorBeingDeleted (owned.get());
}

TEST_F (Rendering, TheLitTabFollowsThePage)
{
    // Lit pixels are counted against this exact key colour, so the test does not depend on the
    // default accent.
    const juce::Colour key (0xffffd37a);
    look.setAccent (key, key.brighter());
    nimb::ui::SpaceCard card (tree);
    card.setLookAndFeel (&look);
    card.setBounds (0, 0, 524, 164);
    // Space 7 opens the Nimb page. Each litIn call takes a fresh snapshot, so it reflects the page
    // at that moment. The lit tab needs over 200 key-coloured pixels and the other tab under 20,
    // and setNimbPage(false) must swap them.
    card.setSpace (7);

    const auto litIn = [&] (juce::Component& tab)
    {
        const auto image = card.createComponentSnapshot (card.getLocalBounds(), true, 1.0f);
        return nimb::test::countLitPixels (image, tab.getBounds(), key);
    };

    const auto nimbLitOnNimbPage = litIn (card.getNimbTab());
    const auto textureLitOnNimbPage = litIn (card.getTextureTab());
    card.setNimbPage (false);
    const auto nimbLitOnTexturePage = litIn (card.getNimbTab());
    const auto textureLitOnTexturePage = litIn (card.getTextureTab());

    EXPECT_GT (nimbLitOnNimbPage, 200);
    EXPECT_LT (textureLitOnNimbPage, 20);
    EXPECT_GT (textureLitOnTexturePage, 200);
    EXPECT_LT (nimbLitOnTexturePage, 20);
    card.setLookAndFeel (nullptr);
}

TEST_F (Rendering, BarPanelCachesItsBodyPerDensity)
{
    nimb::ui::BarPanel panel;
    panel.setBounds (0, 0, 300, 180);
    int overlays = 0;
    // The overlay runs on every paint even when the body comes from the cache, so three snapshots
    // give three calls.
    panel.paintOverlay = [&overlays] (juce::Graphics&) { ++overlays; };

    const auto atOne = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (panel.getCachedScale(), 1.0f);
    const auto atTwo = panel.createComponentSnapshot (panel.getLocalBounds(), true, 2.0f);
    EXPECT_EQ (panel.getCachedScale(), 2.0f);
    panel.createComponentSnapshot (panel.getLocalBounds(), true, 4.0f);
    // The cached density follows each snapshot's scale but stops at 3, so a 4× request caches at
    // 3.
    EXPECT_EQ (panel.getCachedScale(), 3.0f);
    EXPECT_EQ (overlays, 3);

    // The body is the glass colour, with its outline at the edge.
    EXPECT_EQ (atOne.getPixelAt (150, 90).getARGB(), 0xff14161cu);
    // At 2× the image doubles, so (300, 180) is the same centre point as (150, 90) at 1×.
    EXPECT_EQ (atTwo.getPixelAt (300, 180).getARGB(), 0xff14161cu);
}
} // namespace
