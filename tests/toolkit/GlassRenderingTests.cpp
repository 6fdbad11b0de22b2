/*
 * Renders glass controls into off-screen snapshots and checks chosen pixels: which selector
 * segment is lit, how high meter bars fill, where the knob's value arc runs, how far a disabled
 * knob fades, and what the grain tile holds. `snapshot` feeds every pixel test, and `hueDistance`
 * compares colours whose hue wraps round.
 */
#include <gtest/gtest.h>

#include "glass/AtmosphericGround.h"
#include "glass/FlatMeter.h"
#include "glass/GlassLookAndFeel.h"
#include "glass/SegmentSelector.h"

#include <cmath>

namespace
{
using namespace plexa::glass;

// Clipped to the component's bounds at scale 1, so image pixel coordinates are the component's own
// coordinates.
juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

float hueDistance (float a, float b)
{
    // Hue wraps at 1, so the distance is the shorter way round: 0.98 and 0.02 give d = 0.96,
    // returned as 0.04.
    const auto d = std::abs (a - b);
    return juce::jmin (d, 1.0f - d);
}

TEST (GlassRendering, TheSelectedSegmentIsLitInTheLightColour)
{
    const juce::StringArray labels { "HALL", "PLATE", "ROOM", "NIMB" };
    const auto light = juce::Colour (0xff3d8bff);

    // Each index is selected in turn, with a fresh parameter and selector, so exactly one segment
    // should light.
    for (int selected = 0; selected < labels.size(); ++selected)
    {
        juce::AudioParameterChoice parameter ({ "space", 1 }, "Space", labels, selected);
        SegmentSelector selector (parameter, labels);
        selector.setLights (light, juce::Colour (0xff7fb2ff));
        selector.setSize (400, 30);
        const auto image = snapshot (selector);

        // 400 px over four labels gives 100 px segments, so x = segment * 100 + 12 sits 12 px into
        // each one, at mid-height 15.
        for (int segment = 0; segment < labels.size(); ++segment)
        {
            // Left of the label, inside where the pill sits when lit.
            const auto pixel = image.getPixelAt (segment * 100 + 12, 15);
            // A pixel counts as lit only with the light's hue, within 0.03, and enough saturation
            // and brightness; the background must fail this test.
            const auto lit = hueDistance (pixel.getHue(), light.getHue()) < 0.03f
                             && pixel.getSaturation() > 0.4f && pixel.getBrightness() > 0.6f;
            EXPECT_EQ (lit, segment == selected) << "segment " << segment << " with " << selected << " selected: "
                                                 << pixel.toDisplayString (true);
        }
    }
}

/** The first row, from the top, where the bar's middle column shows a fill. */
int firstFilledRow (const juce::Image& image, int column)
{
    // Fill must be 0.1 brighter than the empty track and somewhat saturated, so neither the track
    // nor the grey background counts.
    const auto track = meterTrack.getBrightness();

    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto pixel = image.getPixelAt (column, y);
        if (pixel.getBrightness() > track + 0.1f && pixel.getSaturation() > 0.2f)
            return y;
    }

    // -1 means no fill anywhere in the column, as for a level below the scale.
    return -1;
}

// Bars span y = 20 to 182, so top = 182 - 162 * (dB + 60) / 66: -6 dB gives 182 - 132.5 = 49.5.
// Levels above +6 clamp to the top, and -70 draws no fill.
TEST (GlassRendering, MeterBarsFillTheirShareOfTheScale)
{
    // 200 px tall: label 16, readout 14, bars from y = 20, 162 px high, -60 to +6 dB.
    const struct { float levelDb; float expectedTop; } cases[] {
        { -6.0f, 182.0f - 162.0f * 54.0f / 66.0f },
        { -30.0f, 182.0f - 162.0f * 30.0f / 66.0f },
        { 6.0f, 20.0f },
        { 12.0f, 20.0f },
        { -70.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        FlatMeter meter ("OUT");
        meter.setSize (40, 200);
        // Peak and RMS get the same level, so both bars should reach the same row.
        meter.smoothPeakDb = meter.smoothRmsDb = c.levelDb;
        const auto image = snapshot (meter);

        for (const auto column : { 10, 29 }) // the middle of the peak bar and of the RMS bar
        {
            const auto top = firstFilledRow (image, column);

            if (c.expectedTop < 0.0f)
                EXPECT_EQ (top, -1) << c.levelDb << " dB";
            else
                EXPECT_NEAR ((float) top, c.expectedTop, 1.5f) << c.levelDb << " dB, column " << column;
        }
    }
}

TEST (GlassRendering, AMeterFortyPixelsTallKeepsTwoPixelBars)
{
    FlatMeter meter ("IN");
    meter.setSize (40, 40);
    // A full-scale peak with the hold far below the scale, so only the bar itself could draw.
    meter.smoothPeakDb = 6.0f;
    meter.holdDb = -120.0f;
    const auto image = snapshot (meter);

    // Bars from y = 20 to 22: the track (and its fill, which is too short to draw) only there.
    EXPECT_NE (image.getPixelAt (10, 20).getAlpha(), 0);
    // Fully transparent just below and above the bar band in the peak column: nothing spills out
    // of it.
    EXPECT_EQ (image.getPixelAt (10, 23).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 18).getAlpha(), 0);
}

TEST (GlassRendering, KnobValueArcRunsFromTheStartToTheValueAngle)
{
    GlassLookAndFeel look;
    const auto accent = juce::Colour (0xff3d8bff);
    look.setAccent (accent, juce::Colour (0xff7fb2ff));

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    // Rotary range -2 to 2 radians, so value 0.5 maps to angle 0.
    knob.setRotaryParameters (-2.0f, 2.0f, true);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5); // value angle 0: straight up
    knob.setSize (120, 120);
    const auto image = snapshot (knob);
    knob.setLookAndFeel (nullptr);

    // Track radius: (120 - 12) / 2 - 4.5 = 49.5 around (60, 60).
    auto arcPixel = [&] (float angle)
    {
        // Angles run clockwise from straight up: x = 60 + r sin, y = 60 - r cos.
        return image.getPixelAt (juce::roundToInt (60.0f + 49.5f * std::sin (angle)),
                                 juce::roundToInt (60.0f - 49.5f * std::cos (angle)));
    };

    // Angles between the start, -2, and the value angle, 0, lie on the filled arc and carry the
    // accent hue.
    for (const auto angle : { -1.6f, -1.0f, -0.4f })
        EXPECT_LT (hueDistance (arcPixel (angle).getHue(), accent.getHue()), 0.05f) << "angle " << angle;

    // Angles past the value lie on the unfilled track, which must be nearly grey.
    for (const auto angle : { 0.6f, 1.2f, 1.8f })
        EXPECT_LT (arcPixel (angle).getSaturation(), 0.3f) << "angle " << angle;
}

TEST (GlassRendering, ADisabledKnobFadesAsAWholeIncludingItsCap)
{
    GlassLookAndFeel look;
    juce::Component parent;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    parent.setLookAndFeel (&look);
    parent.addAndMakeVisible (knob);
    knob.setSize (100, 100);

    auto capCentreAlpha = [&] { return (float) snapshot (knob).getPixelAt (50, 50).getAlpha(); };
    const auto enabled = capCentreAlpha();
    // Disabling the parent disables the knob inside it, which is what the fade follows.
    parent.setEnabled (false);
    const auto disabled = capCentreAlpha();
    parent.setLookAndFeel (nullptr);

    EXPECT_GT (enabled, 250.0f);
    // The cap's alpha drops to about 0.38 of its enabled value, within 3 steps of 255, so the cap
    // fades with the rest of the knob.
    EXPECT_NEAR (disabled, 0.38f * enabled, 3.0f);
}

TEST (GlassRendering, GrainTileRepeatsItsPatternWithinItsAlphaRange)
{
    // Two calls must match pixel for pixel, so the tile's pattern repeats.
    const auto first = grainTile();
    const auto second = grainTile();
    ASSERT_EQ (first.getWidth(), 128);
    ASSERT_EQ (first.getHeight(), 128);

    int white = 0;
    for (int y = 0; y < 128; ++y)
    {
        for (int x = 0; x < 128; ++x)
        {
            const auto pixel = first.getPixelAt (x, y);
            ASSERT_EQ (pixel, second.getPixelAt (x, y)) << x << ", " << y;
            ASSERT_GE (pixel.getAlpha(), 63);
            ASSERT_LE (pixel.getAlpha(), 192);
            white += pixel.getBrightness() > 0.5f ? 1 : 0;
        }
    }

    // 128 * 64 = 8192 is half the 16384 pixels; 400 allows for the pattern's spread.
    EXPECT_NEAR (white, 128 * 64, 400); // about half white, half black
}
} // namespace
