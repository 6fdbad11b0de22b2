// The realised decay on the decay display: measured from the processor's own tail while it plays,
// drawn beside the requested nodes, read in the selected band's entry, and never shown where
// there is no free decay to measure.

#include "LightFieldTestKit.h"

#include "Parameters.h"
#include "editor/controls/KnobValueText.h"
#include "glass/Palette.h"
#include "plugin/ProcessorTestKit.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using nimb::lightfieldtest::Display;

constexpr double rate = 48000.0;
constexpr int samplesPerFrame = 800; // one display frame at 60 Hz

// The display on a processor that plays: bursts of noise, each followed by silence long enough
// for the tail to fall well away, one display frame per block.
struct PlayingDisplay : Display
{
    explicit PlayingDisplay (int space, float decaySeconds = 2.0f)
    {
        setPlain (nimb::param::space, (float) space);
        setPlain (nimb::param::decay, decaySeconds);
        setPlain (nimb::param::mix, 35.0f);

        nimb::test::applyLayout (processor, 2, 2);
        processor.setRateAndBufferSizeDetails (rate, samplesPerFrame);
        processor.prepareToPlay (rate, samplesPerFrame);
        field->frameTick();
    }

    void play (int bursts, double silenceSeconds, const std::function<void()>& afterEachFrame = {})
    {
        std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
        juce::AudioBuffer<float> block (2, samplesPerFrame);
        juce::MidiBuffer midi;
        const auto burstFrames = (int) (0.5 * rate / samplesPerFrame);
        const auto silentFrames = (int) (silenceSeconds * rate / samplesPerFrame);

        for (int burst = 0; burst < bursts; ++burst)
            for (int frame = 0; frame < burstFrames + silentFrames; ++frame)
            {
                block.clear();

                if (frame < burstFrames)
                    for (int channel = 0; channel < 2; ++channel)
                        for (int i = 0; i < samplesPerFrame; ++i)
                            block.setSample (channel, i, noise (random));

                processor.processBlock (block, midi);
                field->frameTick();

                if (afterEachFrame)
                    afterEachFrame();
            }
    }

    int bandsShown() const
    {
        int shown = 0;
        for (int band = 0; band < 6; ++band)
            shown += field->getMeasuredDecay().measure().reading (band).shown().has_value() ? 1 : 0;
        return shown;
    }

    std::mt19937 random { 11 };
};

TEST (RealisedDecayDisplay, MarksSettleWhereTheTailDecaysAndTheSelectedBandReadsBoth)
{
    PlayingDisplay display (nimb::spaces::hall);
    auto& contour = display.field->getContour();
    display.play (4, 2.5);

    // The upper middle bands of a 2 s Hall stand behind a figure after four decays (the band
    // around 245 Hz, a sixth of an octave wide, scatters too much in four to be sure of).
    for (const auto band : { 2, 3, 4 })
        ASSERT_TRUE (display.field->getMeasuredDecay().measure().reading (band).shown().has_value()) << "band " << band;

    // Settled: each band's ring stands at its measured time as a share of DECAY; no figure, no ring.
    for (int extra = 0; extra < 30; ++extra)
        display.field->frameTick();

    for (int band = 0; band < 6; ++band)
    {
        const auto measured = display.field->getMeasuredDecay().measure().reading (band).shown();
        const auto mark = display.field->getMeasuredDecay().ringRatio (band);
        ASSERT_EQ (mark.has_value(), measured.has_value()) << "band " << band;

        if (mark.has_value())
        {
            EXPECT_NEAR (*mark, *measured / 2.0, 0.002 * *measured) << "band " << band;
        }
    }

    contour.selectBand (2, false);
    display.field->frameTick();
    const auto measured = (float) *display.field->getMeasuredDecay().measure().reading (2).shown();
    EXPECT_EQ (contour.getTargetText(), contour.bandSecondsText (2.0f) + " target, measured " + contour.bandSecondsText (measured));

    // A new DECAY is a new tail: what was measured goes, rings and text with it.
    display.setPlain (nimb::param::decay, 3.0f);
    display.field->frameTick();
    display.field->frameTick();
    EXPECT_EQ (display.bandsShown(), 0);
    EXPECT_FALSE (display.field->getMeasuredDecay().ringRatio (2).has_value());
    EXPECT_EQ (contour.getTargetText(), contour.bandSecondsText (3.0f) + " target");
}

// A ring glides from its node to its figure; with reduced effects it stands there at once.
TEST (RealisedDecayDisplay, ReducedEffectsKeepTheRingsWithoutTheirGlide)
{
    for (const auto reduced : { false, true })
    {
        PlayingDisplay display (nimb::spaces::hall);
        display.field->setReducedEffects (reduced);
        auto& contour = display.field->getContour();
        std::optional<float> firstMark, firstMeasured;

        display.play (4, 2.5, [&]
        {
            if (firstMark.has_value())
                return;

            if (const auto mark = display.field->getMeasuredDecay().ringRatio (3))
            {
                firstMark = mark;
                firstMeasured = (float) *display.field->getMeasuredDecay().measure().reading (3).shown() / 2.0f;
            }
        });

        ASSERT_TRUE (firstMark.has_value()) << (reduced ? "reduced" : "full");
        const auto awayFromFigure = std::abs (std::log2 (*firstMark / *firstMeasured));

        if (reduced)
            EXPECT_LT (awayFromFigure, 1.0e-4);
        else
            EXPECT_GT (awayFromFigure, 0.5 * std::abs (std::log2 (1.0f / *firstMeasured)));
    }
}

// Nonlin has no decaying tail, FREEZE holds it and BYPASS stops it: none of them shows a figure,
// and one that was showing goes.
TEST (RealisedDecayDisplay, ShowsNoFigureInNonlinUnderFreezeOrBypass)
{
    struct Case
    {
        const char* name;
        int space;
        juce::String switchId;
    };

    for (const auto& c : { Case { "Nonlin", nimb::spaces::nonlin, {} }, Case { "FREEZE", nimb::spaces::hall, nimb::param::freeze },
                           Case { "BYPASS", nimb::spaces::hall, nimb::param::bypass } })
    {
        PlayingDisplay display (c.space);

        if (c.switchId.isNotEmpty())
        {
            display.play (4, 2.5);
            ASSERT_GT (display.bandsShown(), 0) << c.name;
            display.setPlain (c.switchId, 1.0f);
        }

        auto everShown = 0;
        display.play (4, 2.5, [&] { everShown = juce::jmax (everShown, display.bandsShown()); });
        EXPECT_EQ (everShown, 0) << c.name;

        for (int band = 0; band < 6; ++band)
            EXPECT_FALSE (display.field->getMeasuredDecay().ringRatio (band).has_value()) << c.name << " band " << band;
    }
}
// The display as the window shows it: over the window's dark background.
juce::Image onWindow (juce::Component& display)
{
    juce::Image image (juce::Image::RGB, display.getWidth(), display.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (plexa::colours::background);
    g.drawImageAt (display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f), 0, 0);
    return image;
}

// The legend stands at the plot's foot, where the light's fill and bright edge run while the tail
// sounds: it reads the same over that light as over the dark after it.
TEST (RealisedDecayDisplay, TheLegendReadsTheSameOverLightAndDark)
{
    PlayingDisplay display (nimb::spaces::hall);
    display.play (4, 2.5);
    ASSERT_GT (display.bandsShown(), 0);

    // Mid-burst: the light stands high along the whole foot of the plot.
    juce::Image lit;
    auto frame = 0;
    display.play (1, 4.0, [&]
    {
        if (++frame == 24)
            lit = onWindow (*display.field);
    });
    const auto dark = onWindow (*display.field);
    ASSERT_GT (display.bandsShown(), 0);

    // The legend's ring and word on the 1008 x 364 plot at scale 1, at its lower left.
    const juce::Rectangle<int> legend (9, 364 - 17, 64, 11);
    int largest = 0;
    double total = 0.0;
    for (int y = legend.getY(); y < legend.getBottom(); ++y)
        for (int x = legend.getX(); x < legend.getRight(); ++x)
        {
            const auto a = lit.getPixelAt (x, y), b = dark.getPixelAt (x, y);
            const auto difference = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                                std::abs (a.getBlue() - b.getBlue()) });
            largest = std::max (largest, difference);
            total += difference;
        }

    EXPECT_LE (largest, 40);
    EXPECT_LE (total / (legend.getWidth() * legend.getHeight()), 12.0);
}
} // namespace
