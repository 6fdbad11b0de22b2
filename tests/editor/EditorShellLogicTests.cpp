// The editor window's layout, opening and light, checked without a window.

#include "PluginProcessor.h"
#include "editor/window/EditorLayout.h"
#include "editor/window/EditorLight.h"
#include "editor/window/EditorShortcuts.h"
#include "editor/window/MeterBallistics.h"
#include "editor/window/PluginEditor.h"
#include "editor/window/SpaceLights.h"
#include "editor/window/WakeAnimation.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

TEST (EditorLayout, TheDesignSizeAsATable)
{
    // At 1100×740 every part sits at fixed pixels. The header is 46 high, the body runs to 608,
    // and the strips of 68 and 64 end exactly at 740.
    const auto l = nimb::ui::EditorLayout::forSize (1100, 740);

    struct Row { const char* name; Rect actual, expected; };
    const Row rows[] {
        { "header", l.header, { 0, 0, 1100, 46 } },
        { "body", l.body, { 0, 46, 1100, 562 } },
        { "field", l.field, { 0, 46, 1100, 364 } },
        { "strip1", l.strip1, { 0, 608, 1100, 68 } },
        { "strip2", l.strip2, { 0, 676, 1100, 64 } },
        { "meter", l.meter, { 1008, 46, 92, 562 } },
        { "space", l.spaceSelector, { 238, 8, 444, 30 } },
        { "preset box", l.presetBox, { 690, 9, 132, 28 } },
        { "A", l.slotA, { 830, 8, 28, 30 } },
        { "B", l.slotB, { 861, 8, 28, 30 } },
        { "COPY", l.copy, { 892, 8, 46, 30 } },
        { "FREEZE", l.freeze, { 948, 8, 66, 30 } },
        { "BYPASS", l.bypass, { 1020, 8, 66, 30 } },
        { "bar panel", l.barPanel, { 14, 420, 1072, 180 } },
        { "IN", l.inMeter, { 1016, 58, 36, 342 } },
        { "OUT", l.outMeter, { 1056, 58, 36, 342 } },
        { "DUCK", l.upperStrip[0], { 14, 613, 153, 60 } },
        { "HI TONE", l.upperStrip[6], { 932, 613, 154, 60 } },
        { "ERA", l.eraSelector, { 14, 691, 232, 34 } },
        { "WIDTH", l.width, { 458, 682, 150, 52 } },
        { "MIX", l.mix, { 608, 682, 150, 52 } },
        { "LOCK", l.lock, { 760, 693, 48, 30 } },
        { "OUTPUT", l.output, { 810, 682, 150, 52 } },
        { "options", l.options, { 966, 693, 30, 30 } },
        { "logo", l.logoSlot, { 996, 682, 90, 52 } },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.actual, row.expected) << row.name << ": " << row.actual.toString() << " != " << row.expected.toString();

    // The meter column's width is 92. The bottom reserve is the body's 562 less the field's 364,
    // which is 198.
    EXPECT_EQ (l.displayMeterReserve, 92);
    EXPECT_EQ (l.displayBottomReserve, 198);
}

TEST (EditorLayout, ScaleAtTheLimitsAndNothingOverlapsAtTheSmallest)
{
    // 620/740 ≈ 0.8378.
    EXPECT_NEAR (nimb::ui::EditorLayout::forSize (922, 620).scale, 0.8378f, 1e-4);
    EXPECT_FLOAT_EQ (nimb::ui::EditorLayout::forSize (1650, 1110).scale, 1.35f);

    // At each size, the seven header and seven bottom controls must be non-empty, inside the
    // window and pairwise apart. Starting j at i+1 checks each pair once. The right margin is 14
    // scaled and rounded.
    for (const auto& [w, h] : { std::pair { 922, 620 }, std::pair { 1100, 740 }, std::pair { 1650, 1110 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        const auto l = nimb::ui::EditorLayout::forSize (w, h);
        const Rect header[] { l.spaceSelector, l.presetBox, l.slotA, l.slotB, l.copy, l.freeze, l.bypass };
        const Rect bottom[] { l.eraSelector, l.width, l.mix, l.lock, l.output, l.options, l.logoSlot };

        for (const auto* row : { &header, &bottom })
            for (size_t i = 0; i < 7; ++i)
            {
                EXPECT_FALSE ((*row)[i].isEmpty()) << i;
                EXPECT_TRUE (Rect (0, 0, w, h).contains ((*row)[i])) << i;

                for (size_t j = i + 1; j < 7; ++j)
                    EXPECT_FALSE ((*row)[i].intersects ((*row)[j])) << i << " and " << j;
            }

        EXPECT_TRUE (l.body.contains (l.barPanel));
        EXPECT_LE (l.inMeter.getBottom(), l.barPanel.getY());
        EXPECT_EQ (l.upperStrip[6].getRight(), w - juce::roundToInt (14.0f * l.scale));
    }
}

// An injected clock: every tick is 20 ms.
// A host's window rarely has the editor's proportions: the editor takes the largest size of its
// own that fits inside, within its limits.
TEST (EditorSize, AHostsSizeBecomesTheLargestOfTheRatioInsideIt)
{
    // The arguments are the smallest and largest sizes. 1400×975 is too tall, so the width holds
    // and the height becomes 1400·740/1100 ≈ 942. 1650×875 is too wide, so the height holds and
    // the width becomes ≈ 1301. Oversized windows stop at 1650×1110, and smaller ones still get
    // 922×620, even beyond 800×500.
    const nimb::ui::EditorSizeConstrainer sizes { 922, 620, 1650, 1110 };

    struct Case { int width, height; Rect taken; };
    const Case cases[] {
        { 1100, 740, { 1100, 740 } },  { 1400, 975, { 1400, 942 } },  { 1650, 875, { 1301, 875 } },
        { 1650, 900, { 1338, 900 } },  { 1100, 2000, { 1100, 740 } }, { 2000, 1500, { 1650, 1110 } },
        { 923, 621, { 923, 621 } },    { 930, 600, { 922, 620 } },   { 800, 500, { 922, 620 } }, // never below the smallest
    };

    for (const auto& c : cases)
        EXPECT_EQ (sizes.largestSizeWithin (c.width, c.height).toString(), c.taken.toString()) << c.width << " x " << c.height;
}

// The LV2 wrapper hands its window's size to the editor with setBoundsConstrained. JUCE's own
// rule kept the ratio by growing the side that had not changed, past the window's edge.
TEST (EditorSize, TheEditorStaysInsideTheWindowItIsGivenAndFollowsItsOwnCorner)
{
    NimbReverbAudioProcessor processor;
    juce::Component window;
    NimbReverbAudioProcessorEditor editor (processor);
    window.addAndMakeVisible (editor);

    // After setBoundsConstrained the editor must lie inside the window and fill at least one of
    // its sides.
    for (const auto& [w, h] : { std::pair { 1400, 975 }, std::pair { 1650, 875 }, std::pair { 1000, 1000 } })
    {
        window.setSize (w, h);
        editor.setBoundsConstrained (window.getLocalBounds());
        EXPECT_TRUE (window.getLocalBounds().contains (editor.getBounds())) << editor.getBounds().toString() << " in " << w << " x " << h;
        EXPECT_TRUE (editor.getWidth() == w || editor.getHeight() == h) << editor.getBounds().toString();
    }

    // Dragging the corner, the user decides and the host's window follows the editor.
    auto* corner = editor.getConstrainer();
    ASSERT_NE (corner, nullptr);
    editor.setSize (1100, 740);
    corner->resizeStart();
    // Dragging from 1100×740 toward 1400×975 keeps the height and widens to 975·1100/740 ≈ 1449.
    // This is the opposite choice from largestSizeWithin's 1400×942.
    corner->setBoundsForComponent (&editor, { 0, 0, 1400, 975 }, false, false, true, true);
    corner->resizeEnd();
    EXPECT_EQ (editor.getBounds(), Rect (0, 0, 1449, 975));
}

TEST (WakeAnimation, StartsOnTheFirstTickRisesInStagesAndEnds)
{
    nimb::ui::WakeAnimation wake;
    // Before any tick the first stage is invisible with an offset of 8, and the background is
    // hidden.
    EXPECT_EQ (wake.getState(), nimb::ui::WakeAnimation::State::pending);
    EXPECT_EQ (wake.stage (0).alpha, 0.0f);
    EXPECT_EQ (wake.stage (0).offset, 8.0f);
    EXPECT_EQ (wake.backgroundAlpha(), 0.0f);

    // The first advance only starts the animation: its 20 ms are not counted as elapsed time.
    wake.advance (20.0f);
    EXPECT_EQ (wake.getState(), nimb::ui::WakeAnimation::State::running);
    EXPECT_EQ (wake.getElapsedMs(), 0.0f);

    int ticks = 0;
    float lastFirst = 0.0f;

    while (wake.isActive() && ticks < 100)
    {
        wake.advance (20.0f);
        ++ticks;

        // Later groups never lead earlier ones, and nothing moves backwards.
        for (int stage = 1; stage < nimb::ui::WakeAnimation::stages; ++stage)
            EXPECT_LE (wake.stage (stage).alpha, wake.stage (stage - 1).alpha + 1e-6f);

        EXPECT_GE (wake.stage (0).alpha, lastFirst);
        lastFirst = wake.stage (0).alpha;

        // The background must stay hidden through the first 30 % of the 520 ms, that is 156 ms.
        if (wake.getElapsedMs() <= 0.3f * 520.0f)
        {
            EXPECT_EQ (wake.backgroundAlpha(), 0.0f) << wake.getElapsedMs();
        }
    }

    EXPECT_EQ (ticks, 26); // 520 ms in 20 ms steps
    EXPECT_EQ (wake.stage (4).alpha, 1.0f);
    EXPECT_EQ (wake.stage (4).offset, 0.0f);
    EXPECT_EQ (wake.backgroundAlpha(), 1.0f);
}

TEST (EditorLight, TransitionsRestartFromWhatIsShownAndEnd)
{
    using nimb::theme::spaceLight;
    nimb::ui::EditorLight light;

    // The first apply reports first and shows the key at once, with no transition. Later applies
    // animate from the key on screen.
    const auto first = light.apply (0);
    EXPECT_TRUE (first.first);
    EXPECT_EQ (light.key(), spaceLight (0).key);
    EXPECT_FALSE (light.isAnimating());

    light.apply (3);
    EXPECT_TRUE (light.isAnimating());
    EXPECT_EQ (light.key(), spaceLight (0).key);
    light.advance (100.0f);
    const auto halfWay = light.key();
    EXPECT_NE (halfWay, spaceLight (0).key);
    EXPECT_NE (halfWay, spaceLight (3).key);

    // A quick second change starts from the colour on screen, not from the old target.
    const auto change = light.apply (5);
    EXPECT_EQ (change.fromKey, halfWay);
    EXPECT_EQ (light.key(), halfWay);

    int ticks = 0;
    // The loop counts ticks while advance returns true, so the count gives the transition's
    // length.
    while (light.advance (20.0f) && ticks < 100)
        ++ticks;

    EXPECT_EQ (ticks, 14); // 280 ms in 20 ms steps
    EXPECT_EQ (light.key(), spaceLight (5).key);
    EXPECT_FALSE (light.isAnimating());
}

TEST (EditorLight, NimbGlowGrowsFromTheKeyAndStaysUntilTheTransitionEnds)
{
    using nimb::theme::spaceLight;
    nimb::ui::EditorLight light;
    light.apply (1);

    // Entering space 7 starts the glow from space 1's key and ends at space 7's glow. Leaving for
    // 2 keeps the Nimb light shown until the transition finishes, and only then does the glow
    // equal space 2's key.
    light.apply (7);
    EXPECT_TRUE (light.isNimbLightShown());
    EXPECT_EQ (light.glow(), spaceLight (1).key);
    while (light.advance (20.0f)) {}
    EXPECT_EQ (light.glow(), spaceLight (7).glow);

    light.apply (2);
    EXPECT_TRUE (light.isNimbLightShown());
    light.advance (100.0f);
    EXPECT_TRUE (light.isNimbLightShown());
    while (light.advance (20.0f)) {}
    EXPECT_FALSE (light.isNimbLightShown());
    EXPECT_EQ (light.glow(), spaceLight (2).key);
}

TEST (EditorShortcuts, TwentyRowsUnderThreeHeadingsAndProToolsModifiers)
{
    for (const auto proTools : { false, true })
    {
        plexa::ui::ShortcutSet set;
        int toggles = 0;
        // The three callbacks add 1, 10 and 100, so a total of 111 proves each fired exactly once.
        // The count restarts for each pass of the outer loop.
        nimb::ui::buildEditorShortcuts (set, proTools, [&] { toggles += 1; }, [&] { toggles += 10; }, [&] { toggles += 100; });

        ASSERT_EQ (set.getRows().size(), 20u);
        juce::StringArray sections;
        for (const auto& row : set.getRows())
            sections.addIfNotAlreadyThere (row.section);
        EXPECT_EQ (sections.joinIntoString ("|"), "CONTROLS|DECAY CONTOUR|NIMB REVERB");

        // The command key's name is the platform's: "CTRL" off macOS.
        const auto command = plexa::ui::ShortcutSet::modifierWords (juce::ModifierKeys::commandModifier);
        // With proTools set, rows 1 and 8 use the command key instead of SHIFT, and row 4 uses ALT
        // in place of the command key.
        EXPECT_EQ (set.getRows()[1].keyLabel, proTools ? command + " + drag" : "SHIFT + drag");
        EXPECT_EQ (set.getRows()[8].keyLabel, proTools ? command + " + drag" : "SHIFT + drag");
        EXPECT_EQ (set.getRows()[4].keyLabel, "Double-click / " + (proTools ? juce::String ("ALT") : command) + " + click");

        EXPECT_TRUE (set.dispatch (juce::KeyPress ('a')));
        EXPECT_TRUE (set.dispatch (juce::KeyPress ('F')));
        EXPECT_TRUE (set.dispatch (juce::KeyPress ('b')));
        // Shifted A and ? are bound to nothing, so dispatch returns false for them.
        EXPECT_FALSE (set.dispatch (juce::KeyPress ('a', juce::ModifierKeys::shiftModifier, 'A')));
        EXPECT_FALSE (set.dispatch (juce::KeyPress ('?')));
        EXPECT_EQ (toggles, 111);
    }
}

TEST (MeterBallistics, RiseFastFallSlowHoldThenSink)
{
    plexa::glass::FlatMeter meter ("IN");
    // From its starting -100 the smoothed peak moves 85 % of the way to -6, giving -100 + 94·0.85
    // = -20.1.
    EXPECT_TRUE (nimb::ui::advanceMeter (meter, -6.0f, -12.0f)); // the first update always repaints
    EXPECT_NEAR (meter.smoothPeakDb, -100.0f + 94.0f * 0.85f, 1e-3);

    for (int i = 0; i < 40; ++i)
        nimb::ui::advanceMeter (meter, -6.0f, -12.0f);

    const auto held = meter.holdDb;
    EXPECT_NEAR (held, -6.0f, 0.05f);
    EXPECT_FALSE (nimb::ui::advanceMeter (meter, -6.0f, -12.0f)); // settled: no repaint

    // At the lower level the hold stays put for 24 ticks while the smoothed peak falls below it.
    for (int i = 0; i < 24; ++i)
        nimb::ui::advanceMeter (meter, -60.0f, -70.0f);
    EXPECT_GT (meter.holdDb, meter.smoothPeakDb);
    EXPECT_NEAR (meter.holdDb, held, 0.01f);       // still held after 24 ticks
    nimb::ui::advanceMeter (meter, -60.0f, -70.0f);
    EXPECT_NEAR (meter.holdDb, held - 0.7f, 0.01f); // then it sinks 0.7 dB a tick
}
} // namespace
