// The space selector's labels in the header: evenly set, each clear of the pill that lights it,
// from the smallest window to the largest.

#include "Parameters.h"
#include "PluginProcessor.h"
#include "editor/window/EditorLayout.h"
#include "editor/controls/TabTipSelector.h"

#include <gtest/gtest.h>

TEST (SpaceSelectorSpacing, LabelsStandEvenlyApartAndClearOfTheirPill)
{
    NimbReverbAudioProcessor processor;
    nimb::ui::TabTipSelector selector (*processor.getParameterTree().getParameter (nimb::param::space),
                                       nimb::theme::spaceShort, {});
    const auto& labels = nimb::theme::spaceShort;

    for (const auto& [width, height] : { std::pair { 922, 620 }, std::pair { 1100, 740 }, std::pair { 1650, 1110 } })
    {
        selector.setBounds (nimb::ui::EditorLayout::forSize (width, height).spaceSelector);
        const auto& font = selector.getLabelFont();
        auto smallestGap = 1.0e9f, largestGap = 0.0f, previousRight = 0.0f;

        for (int i = 0; i < labels.size(); ++i)
        {
            const auto cell = selector.getSegmentBounds (i);
            const auto text = font.getStringWidthFloat (labels[i]);
            const auto left = cell.getCentreX() - text / 2.0f;

            if (i > 0)
            {
                smallestGap = juce::jmin (smallestGap, left - previousRight);
                largestGap = juce::jmax (largestGap, left - previousRight);
            }

            previousRight = left + text;

            // The pill is the cell inset by 2.5 px: at least 3 px of it on each side of the text.
            EXPECT_GE ((cell.getWidth() - 5.0f - text) / 2.0f, 3.0f) << labels[i] << " at " << width << " x " << height;
        }

        EXPECT_LE (largestGap - smallestGap, 1.0f) << width << " x " << height;
        EXPECT_NEAR (selector.getSegmentBounds (labels.size() - 1).getRight(), (float) selector.getWidth(), 0.01f);
    }
}
