// The controls painted into images, as a host window would show them.

#include "editor/EditorTestKit.h"

#include "PluginProcessor.h"
#include "editor/BarPanel.h"
#include "editor/ControlTexts.h"
#include "editor/ExactKnob.h"
#include "editor/KnobDefinitions.h"
#include "editor/NimbLookAndFeel.h"
#include "editor/SpaceCard.h"

#include <gtest/gtest.h>

namespace
{
struct Rendering : ::testing::Test
{
    NimbReverbAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.getParameterTree();
    nimb::ui::NimbLookAndFeel look;
};

TEST_F (Rendering, DormantKnobShowsItsMarkBesideTheLabel)
{
    for (const auto compact : { false, true })
    {
        SCOPED_TRACE (compact ? "compact" : "vertical");
        const auto& definition = nimb::ui::heroKnobDefinitions()[3];
        nimb::ui::ExactKnob bloom (tree, definition.parameterId, definition.label, compact, definition.feel.defaultValue, definition.feel);
        bloom.configureValue (definition.unit, {});
        bloom.setLookAndFeel (&look);
        bloom.setBounds (0, 0, compact ? 150 : 130, compact ? 60 : 134);

        const auto labelRow = bloom.getLabelBounds();
        const auto awake = bloom.createComponentSnapshot (bloom.getLocalBounds(), true, 1.0f);
        bloom.setDormant (true, "dormant");
        const auto dormant = bloom.createComponentSnapshot (bloom.getLocalBounds(), true, 1.0f);

        // " / STORED" makes the label line reach well to the right of the bare label.
        EXPECT_GT (nimb::test::rightmostInk (dormant, labelRow), nimb::test::rightmostInk (awake, labelRow) + 20);
        bloom.setLookAndFeel (nullptr);
    }
}

TEST_F (Rendering, TheLitTabFollowsThePage)
{
    const juce::Colour key (0xffffd37a);
    look.setAccent (key, key.brighter());
    nimb::ui::SpaceCard card (tree);
    card.setLookAndFeel (&look);
    card.setBounds (0, 0, 524, 164);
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
    panel.paintOverlay = [&overlays] (juce::Graphics&) { ++overlays; };

    const auto atOne = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (panel.getCachedScale(), 1.0f);
    const auto atTwo = panel.createComponentSnapshot (panel.getLocalBounds(), true, 2.0f);
    EXPECT_EQ (panel.getCachedScale(), 2.0f);
    panel.createComponentSnapshot (panel.getLocalBounds(), true, 4.0f);
    EXPECT_EQ (panel.getCachedScale(), 3.0f);
    EXPECT_EQ (overlays, 3);

    // The body is the glass colour, with its outline at the edge.
    EXPECT_EQ (atOne.getPixelAt (150, 90).getARGB(), 0xff14161cu);
    EXPECT_EQ (atTwo.getPixelAt (300, 180).getARGB(), 0xff14161cu);
}
} // namespace
