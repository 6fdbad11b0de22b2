// What the user reads on the decay-contour display and the meters at the smallest window: every
// text large enough to read, and no text, contour or node drawn over another text.

#include "ImageDrawRecorder.h"
#include "LightFieldTestKit.h"

#include "editor/window/EditorLayout.h"
#include "editor/window/EditorScale.h"
#include "glass/BrandFont.h"
#include "glass/FlatMeter.h"
#include "glass/GlassSurfaces.h"

#include <gtest/gtest.h>

namespace
{
using namespace nimb::lightfieldtest;

// The smallest window; both the layout and the UI scale are derived from it.
constexpr int smallestWidth = 922, smallestHeight = 620;

// Paints through the software renderer and keeps the smallest font a glyph was drawn in.
class GlyphFontRecorder : public nimb::test::ImageDrawRecorder
{
public:
    using ImageDrawRecorder::ImageDrawRecorder;

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        // Every glyph passes through here with the font it is drawn in, so the minimum covers all
        // text painted, before the normal drawing continues.
        smallest = juce::jmin (smallest, getFont().getHeight());
        ImageDrawRecorder::drawGlyph (glyph, t);
    }

    // Starts huge, so a paint that draws no glyph at all returns 1e9 and passes any minimum check.
    float smallest = 1.0e9f;
};

template <typename Paint>
float smallestGlyphFont (int width, int height, Paint&& paint)
{
    // At least 1 x 1, so a zero-sized component still gets a valid image. The true flag clears it
    // first.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    GlyphFontRecorder recorder (image);
    juce::Graphics g (recorder);
    paint (g);
    return recorder.smallest;
}

// The display laid out as the editor lays it out at the smallest window.
struct SmallestDisplay : Display
{
    // Applies the layout for the smallest window: the UI scale, the meter and bottom reserves, and
    // the body's bounds moved to the origin.
    SmallestDisplay()
    {
        const auto layout = nimb::ui::EditorLayout::forSize (smallestWidth, smallestHeight);
        field->setUiScale (nimb::ui::uiScaleFor (smallestWidth, smallestHeight));
        field->setMeterReserve (layout.displayMeterReserve);
        field->setBottomReserve (layout.displayBottomReserve);
        field->setBounds (layout.body.withZeroOrigin());
    }

    // Sets decayBand0 to decayBand5 in turn, then one frameTick so that the nodes and the contour
    // show the new ratios.
    void setRatios (const std::array<float, 6>& ratios)
    {
        for (int band = 0; band < 6; ++band)
            setPlain ("decayBand" + juce::String (band), ratios[(size_t) band]);

        field->frameTick();
    }
};

// Five contours, from flat to sharp alternations at the limits 0.25 and 4, a ramp and a dip. Each
// pushes the line to the plot's edges or past its outer nodes.
const std::array<std::array<float, 6>, 5> contours { {
    { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 0.25f, 4.0f, 4.0f, 0.25f, 4.0f, 4.0f },
    { 4.0f, 0.25f, 0.25f, 4.0f, 0.25f, 0.25f },
    { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 0.25f },
    { 2.0f, 1.0f, 0.5f, 0.25f, 0.5f, 4.0f },
} };
} // namespace

TEST (LightFieldLegibility, EveryTextThatCarriesAValueIsLegibleAtTheSmallestWindow)
{
    SmallestDisplay display;
    auto& field = *display.field;
    const auto& fonts = field.textFonts();

    // Every named font must be at least the minimum height.
    for (const auto& [name, font] : { std::pair { "axis", fonts.axis }, std::pair { "ratio", fonts.ratio },
                                      std::pair { "value label", fonts.valueLabel }, std::pair { "state", fonts.state },
                                      std::pair { "caption", fonts.caption }, std::pair { "bypassed", fonts.bypassed } })
        EXPECT_GE (font.getHeight(), plexa::minimumTextHeight) << name;

    // The readouts, their units (the MIX "%" included) and the captions, bypassed or not.
    for (const auto bypass : { 0.0f, 1.0f })
    {
        // Painted both plain and bypassed, so that the bypassed text is measured too.
        display.setPlain ("bypass", bypass);
        field.frameTick();
        EXPECT_GE (smallestGlyphFont (field.getWidth(), field.getHeight(), [&] (juce::Graphics& g) { field.paintEntireComponent (g, false); }),
                   plexa::minimumTextHeight)
            << "bypass " << bypass;
    }

    // The meter is checked on its own at 36 x 200.
    plexa::glass::FlatMeter meter ("OUT");
    meter.setBounds (0, 0, 36, 200);
    EXPECT_GE (smallestGlyphFont (36, 200, [&] (juce::Graphics& g) { meter.paintEntireComponent (g, false); }),
               plexa::minimumTextHeight);
}

TEST (LightFieldLegibility, RatioLabelsShareOneFormAndFitTheirBoxes)
{
    SmallestDisplay display;
    auto& field = *display.field;
    const auto& font = field.textFonts().ratio;

    for (const auto& [ratio, text] : { std::pair { 4.0f, "4x" }, std::pair { 2.0f, "2x" }, std::pair { 1.0f, "1x" },
                                       std::pair { 0.5f, "0.5x" }, std::pair { 0.25f, "0.25x" } })
    {
        // Every label takes one form: the ratio followed by x, with no trailing zeros.
        EXPECT_EQ (nimb::ui::TailLight::ratioLabel (ratio), juce::String (text));
        // Each label's text must fit the width of the box it is drawn in.
        EXPECT_LE (font.getStringWidthFloat (text), (float) field.getTailLight().ratioLabelBox (ratio).getWidth()) << text;
    }
}

TEST (LightFieldLegibility, TheContourStaysLevelPastItsOuterNodesAndClearOfTheRatioLabels)
{
    SmallestDisplay display;
    auto& field = *display.field;
    const auto plot = field.getPlotBounds();

    for (const auto& ratios : contours)
    {
        display.setRatios (ratios);
        // updateContour returns the path that is drawn. It is flattened below into points to
        // check.
        const auto& contour = field.getContour().updateContour ();
        const auto first = field.getContour().nodeCentre (0), last = field.getContour().nodeCentre (5);

        // Beyond the outer nodes the line keeps their height; between nodes it stays within the
        // range of the two it joins, so never above 4x nor below 0.25x.

        for (juce::PathFlatteningIterator point (contour); point.next();)
        {
            const juce::Point<float> p (point.x2, point.y2);
            // Every point must stay at least 1 px inside the plot's top and bottom.
            EXPECT_TRUE (plot.reduced (0.0f, 1.0f).contains (p)) << p.toString();

            if (p.x >= last.x)
                EXPECT_NEAR (p.y, last.y, 0.01f) << "past the last node at " << p.toString();
            if (p.x <= first.x)
                EXPECT_NEAR (p.y, first.y, 0.01f) << "before the first node at " << p.toString();

            // Between any two neighbouring nodes the curve must not overshoot either node's
            // height, within 0.01 px.
            for (int band = 0; band < 5; ++band)
            {
                const auto a = field.getContour().nodeCentre (band), b = field.getContour().nodeCentre (band + 1);
                if (p.x > a.x && p.x < b.x)
                {
                    EXPECT_GE (p.y, std::min (a.y, b.y) - 0.01f) << "band " << band << " at " << p.toString();
                    EXPECT_LE (p.y, std::max (a.y, b.y) + 0.01f) << "band " << band << " at " << p.toString();
                }
            }
        }

        // The widest stroke (7 px, round ends) keeps off every ratio label.
        const auto stroke = contour.getBounds().expanded (3.5f);
        // The stroke, grown by half the 7 px width, must end left of each of these labels' boxes.
        for (const auto ratio : { 4.0f, 2.0f, 1.0f, 0.5f })
            EXPECT_LT (stroke.getRight(), (float) field.getTailLight().ratioLabelBox (ratio).getX()) << ratio;
    }
}

TEST (LightFieldLegibility, BypassedIsWrittenClearOfTheContourTheNodesAndTheReadouts)
{
    SmallestDisplay display;
    auto& field = *display.field;
    // s scales every pixel distance below to the smallest window.
    const auto s = nimb::ui::uiScaleFor (smallestWidth, smallestHeight);
    display.setPlain ("bypass", 1.0f);

    const auto& font = field.textFonts().bypassed;
    const auto area = field.getReadouts().bypassedLabelArea ();
    // The area must hold the word BYPASSED at its font's full height and width.
    ASSERT_GE (area.getHeight(), font.getHeight());
    ASSERT_GE (area.getWidth(), font.getStringWidthFloat ("BYPASSED"));

    // The readouts: DECAY at the left, MIX at the right, as wide as their boxes.
    const auto plot = field.getPlotBounds();
    // It keeps 242 x s px clear of each side of the plot, where the DECAY and MIX readouts sit.
    EXPECT_GE (area.getX(), plot.getX() + 242.0f * s);
    EXPECT_LE (area.getRight(), plot.getRight() - 242.0f * s);

    for (const auto& ratios : contours)
    {
        display.setRatios (ratios);
        EXPECT_FALSE (field.getContour().updateContour ().getBounds().expanded (3.5f).intersects (area));

        for (int band = 0; band < 6; ++band)
            EXPECT_FALSE (juce::Rectangle<float> (20.0f * s, 20.0f * s).withCentre (field.getContour().nodeCentre (band)).intersects (area))
                << "band " << band;
    }
}
