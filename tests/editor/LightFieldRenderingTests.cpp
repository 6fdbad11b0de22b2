// The decay-contour display drawn into images: where the nodes land, what stays inside the plot,
// how the light scrolls and stands still, and when the display asks to be repainted.

#include "ImageDrawRecorder.h"
#include "LightFieldTestKit.h"

#include "editor/display/LightFieldHistory.h"
#include "editor/display/LightFieldLightLayer.h"
#include "editor/display/LightFieldPalette.h"
#include "engine/publishing/LightFifo.h"

#include <gtest/gtest.h>

namespace
{
using namespace nimb::lightfieldtest;

const juce::Colour blueKey { 0xff0000ff };
const juce::Colour greenTint { 0xff00ff00 };

// The node's bright core: pure tint, away from the anti-aliased rim and the thinner contour.
juce::Point<float> coreCentroid (const juce::Image& image, juce::Point<float> around, float radius)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sx = 0.0, sy = 0.0;
    int n = 0;

    for (int y = (int) (around.y - radius); y <= (int) (around.y + radius); ++y)
        for (int x = (int) (around.x - radius); x <= (int) (around.x + radius); ++x)
        {
            if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
                continue;

            const auto c = pixels.getPixelColour (x, y);
            if (c.getGreen() >= 250 && c.getRed() < 40 && c.getBlue() < 40)
            {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }

    return n > 0 ? juce::Point<float> ((float) (sx / n), (float) (sy / n)) : juce::Point<float> (-1000.0f, -1000.0f);
}

TEST (LightFieldRendering, NodeDiscsSitWhereTheContourPlacesThem)
{
    Display display;
    auto& field = *display.field;
    field.setLight (blueKey, greenTint, greenTint, false);

    const float ratios[6] { 0.3f, 0.5f, 1.0f, 1.7f, 2.5f, 2.0f };
    for (int band = 0; band < 6; ++band)
        display.setPlain ("decayBand" + juce::String (band), ratios[band]);

    field.frameTick();

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = field.createComponentSnapshot (field.getLocalBounds(), true, scale);

        for (int band = 0; band < 6; ++band)
        {
            // The Part's geometry, written out: 30 Hz to 18 kHz across 1008 px; ratio 1 at 52 % of
            // the 364 px height, two octaves of ratio per 36 %.
            const auto x = nodeX (band);
            const auto y = 364.0 * (0.52 - 0.36 * 0.5 * std::log2 ((double) ratios[band]));
            ASSERT_NEAR (field.getContour().nodeCentre (band).x, x, 0.01);
            ASSERT_NEAR (field.getContour().nodeCentre (band).y, y, 0.01);

            const auto found = coreCentroid (image, { (float) x * scale, (float) y * scale }, 7.0f * scale);
            EXPECT_NEAR (found.x, x * scale, 0.5) << "band " << band << " at " << scale << "x";
            EXPECT_NEAR (found.y, y * scale, 0.5) << "band " << band << " at " << scale << "x";
        }
    }
}

TEST (LightFieldRendering, NothingIsDrawnOutsideATinyPlot)
{
    for (const auto& [w, h, bottom] : { std::tuple { 300, 200, 190 }, std::tuple { 3, 200, 198 }, std::tuple { 300, 200, 200 },
                                       std::tuple { 2, 2, 1 } })
    {
        Display display;
        auto& field = *display.field;
        field.setMeterReserve (0);
        field.setBounds (0, 0, w, h);
        field.setBottomReserve (bottom);

        // Light in the ring, a node selected and dragged, bypassed: every layer has something to draw.
        const auto tone = sine (1000.0, 48000.0, 0.1f, 4000);
        display.processor.getLightFifo().push (tone.data(), (int) tone.size());
        field.frameTick();
        field.getContour().stepBand (2, 3, false);
        display.setPlain ("bypass", 1.0f);
        field.frameTick();

        const auto plot = field.getPlotBounds();
        const auto image = field.createComponentSnapshot (field.getLocalBounds(), true, 1.0f);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        int outside = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! plot.contains ((float) x + 0.5f, (float) y + 0.5f) && pixels.getPixelColour (x, y).getAlpha() != 0)
                    ++outside;

        EXPECT_EQ (outside, 0) << w << " x " << h << " with " << bottom << " reserved";
        field.getContour().endInteraction (false);
    }
}

TEST (LightFieldRendering, TheLightScrollsWithSignalAndStandsStillAfterTwoHundredQuietFrames)
{
    Display display;
    auto& field = *display.field;
    auto& fifo = display.processor.getLightFifo();
    const auto bin = nimb::ui::LightFieldAnalysis::binNearestTo (1000.0);
    const auto bottomAlpha = [&] (int column) {
        return field.getTailLight().getLightImage ().getPixelAt (column, nimb::ui::LightFieldHistory::height - 1).getAlpha();
    };

    long long position = 0;
    for (int frame = 0; frame < 10; ++frame)
    {
        const auto tone = sine (1000.0, 48000.0, 0.01f, 800, position);
        position += 800;
        fifo.push (tone.data(), (int) tone.size());
        field.frameTick();
    }

    EXPECT_GT (bottomAlpha (bin), 100);
    EXPECT_LT (bottomAlpha (0), bottomAlpha (bin));
    EXPECT_EQ (field.getTailLight().getQuietMs (), 0.0);

    // The quiet light fades as it rises, then stops.
    int frames = 0;
    while (! field.getTailLight().isStill () && frames < 1000)
    {
        field.frameTick();
        ++frames;
    }

    EXPECT_TRUE (field.getTailLight().isStill ());
    const auto still = field.getTailLight().getLightImage ().createCopy();
    field.frameTick();
    field.frameTick();

    const juce::Image::BitmapData a (still, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (field.getTailLight().getLightImage (), juce::Image::BitmapData::readOnly);
    EXPECT_EQ (0, std::memcmp (a.getLinePointer (0), b.getLinePointer (0), (size_t) (a.lineStride * a.height)));

    // The first audible signal starts it again.
    const auto tone = sine (1000.0, 48000.0, 0.01f, 800);
    fifo.push (tone.data(), (int) tone.size());
    field.frameTick();
    EXPECT_FALSE (field.getTailLight().isStill ());
}

TEST (LightFieldRendering, TheLightLayerMatchesJucesMediumQualityStretch)
{
    // A light image with a lit patch, stretched over 1008 x 364 at opacity 0.85 by the display's
    // own layer and by JUCE's transformed-image fill at medium quality.
    juce::Image source (juce::Image::ARGB, 112, 168, true, juce::SoftwareImageType());
    {
        juce::Random random (7);
        for (int y = 90; y < 168; ++y)
            for (int x = 20; x < 95; ++x)
                source.setPixelAt (x, y, juce::Colour::fromHSV (random.nextFloat(), 0.8f, 0.9f, random.nextFloat()));
    }

    constexpr int width = 1008, height = 364;
    nimb::ui::LightFieldLightLayer layer;
    layer.update (source, 0, 112, { 20, 90, 75, 78 }, 1, width, height, 0.85f, 1.0f);

    juce::Image reference (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (reference);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.setOpacity (0.85f);
        g.drawImageTransformed (source, juce::AffineTransform::scale (width / 112.0f, height / 168.0f));
    }

    // Compared as stored, premultiplied: every pixel lies in the lit area or is transparent in the
    // reference too, and inside it the two agree within rounding (JUCE truncates its 8-bit weights,
    // the layer rounds: up to 3 of 255 apart).
    const auto lit = layer.getLitArea();
    const juce::Image::BitmapData ours (layer.getImage(), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData theirs (reference, juce::Image::BitmapData::readOnly);
    int differing = 0, compared = 0;

    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
        {
            const auto* expected = theirs.getPixelPointer (x, y);

            if (! lit.contains (x, y))
            {
                EXPECT_EQ (expected[0] | expected[1] | expected[2] | expected[3], 0) << x << ", " << y;
                continue;
            }

            const auto* got = ours.getPixelPointer (x, y);
            ++compared;

            for (int k = 0; k < 4; ++k)
                if (std::abs ((int) got[k] - (int) expected[k]) > 3)
                {
                    ++differing;
                    break;
                }
        }

    EXPECT_GT (compared, 100000);
    EXPECT_EQ (differing, 0);

    // The same source again makes nothing new; a cleared source leaves nothing lit.
    nimb::ui::LightFieldLightLayer other;
    other.update (source, 0, 112, {}, 2, width, height, 0.85f, 1.0f);
    EXPECT_TRUE (other.getLitArea().isEmpty());
}

TEST (LightFieldRendering, ItsImagesAreBlittedAtEveryHostScaling)
{
    // The display where the editor puts it, 46 px below the window's top: at 125 % and 175 % that
    // edge lies on half a device pixel. Every image it draws (the light over the plot and the
    // meters, the cached labels) must still be laid pixel for pixel, not resampled.
    Display display;
    auto& field = *display.field;
    juce::Component window;
    window.setBounds (0, 0, 1100, 46 + 562);
    window.addAndMakeVisible (field);
    field.setBounds (0, 46, 1100, 562);

    const auto tone = sine (700.0, 48000.0, 0.05f, 800 * 30);
    for (int frame = 0; frame < 30; ++frame)
    {
        display.processor.getLightFifo().push (tone.data() + frame * 800, 800);
        field.frameTick();
    }

    for (const auto scale : { 1.0f, 1.25f, 1.75f, 2.0f })
    {
        const juce::Image target (juce::Image::ARGB, (int) std::ceil (1100 * scale), (int) std::ceil (608 * scale), true);
        nimb::test::ImageDrawRecorder recorder (target);
        {
            juce::Graphics g (recorder);
            g.addTransform (juce::AffineTransform::scale (scale));
            window.paintEntireComponent (g, true);
        }

        const auto plotLight = juce::Rectangle<int> (juce::roundToInt (1008 * scale), juce::roundToInt (364 * scale));
        int plotLightDraws = 0;

        for (const auto& draw : recorder.draws)
        {
            plotLightDraws += draw.imageBounds == plotLight ? 1 : 0;
            EXPECT_TRUE (draw.blitted) << "a " << draw.imageBounds.toString() << " image resampled at " << scale;
        }

        EXPECT_EQ (plotLightDraws, 1) << "at " << scale;
    }
}

TEST (LightFieldRendering, ReducedModeStopsTheLightAtOnce)
{
    Display display;
    auto& field = *display.field;
    const auto tone = sine (1000.0, 48000.0, 0.01f, 4000);
    display.processor.getLightFifo().push (tone.data(), (int) tone.size());
    field.frameTick();
    ASSERT_GT (field.getTailLight().getAnalysis ().largestDisplayedLevel(), 0.0f);

    field.setReducedEffects (true);
    EXPECT_TRUE (field.getTailLight().isStill ());
    EXPECT_DOUBLE_EQ (field.getTailLight().getQuietMs (), 232.0 * nimb::ui::LightField::nominalFrameMs);
    EXPECT_EQ (field.getTailLight().getAnalysis ().largestDisplayedLevel(), 0.0f);
    EXPECT_EQ (field.getTailLight().getLightImage ().getPixelAt (50, nimb::ui::LightFieldHistory::height - 1).getAlpha(), 0);

    // The ring is still emptied, so the light resumes with the present signal.
    display.processor.getLightFifo().push (tone.data(), (int) tone.size());
    field.frameTick();
    EXPECT_EQ (display.processor.getLightFifo().getNumReady(), 0);
    EXPECT_EQ (field.getTailLight().getAnalysis ().largestDisplayedLevel(), 0.0f);
}

TEST (LightFieldRendering, RepaintsAreGatedAfterSixQuietFrames)
{
    Display display;
    auto& field = *display.field;
    field.setReducedEffects (true); // nothing scrolls

    const auto start = field.getFrameRepaintCount();
    for (int i = 0; i < 6; ++i)
        field.frameTick();
    EXPECT_EQ (field.getFrameRepaintCount() - start, 6) << "the first frames repaint";

    for (int i = 0; i < 240; ++i)
        field.frameTick();
    EXPECT_EQ (field.getFrameRepaintCount() - start, 6) << "then none while nothing changes";

    // A change of the decay wakes it.
    display.setPlain ("decay", 3.0f);
    field.frameTick();
    EXPECT_EQ (field.getFrameRepaintCount() - start, 7);

    // So does a fade that moved by more than 0.002.
    for (int i = 0; i < 10; ++i)
        field.frameTick();
    const auto before = field.getFrameRepaintCount();
    field.setFade (0.5f, 0.5f);
    field.frameTick();
    EXPECT_EQ (field.getFrameRepaintCount(), before + 1);

    // While the light stands still (bypassed) the silhouette still follows the signal.
    field.setReducedEffects (false);
    display.setPlain ("bypass", 1.0f);
    for (int i = 0; i < 20; ++i)
        field.frameTick();
    const auto quiet = field.getFrameRepaintCount();
    const auto tone = sine (1000.0, 48000.0, 0.05f, 800);
    display.processor.getLightFifo().push (tone.data(), (int) tone.size());
    field.frameTick();
    EXPECT_EQ (field.getFrameRepaintCount(), quiet + 1) << "the silhouette rose";
}

TEST (LightFieldRendering, HsbMixGoesTheShortWayRound)
{
    using nimb::theme::hsbMix;

    const auto red = juce::Colour::fromHSV (0.95f, 1.0f, 1.0f, 1.0f);
    const auto orange = juce::Colour::fromHSV (0.05f, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR (hsbMix (red, orange, 0.5f).getHue(), 0.0f, 0.01f) << "through red, not through cyan";

    // A grey takes the other colour's hue, so mixing toward it does not swing the hue.
    const auto grey = juce::Colour (0xff808080);
    const auto blue = juce::Colour::fromHSV (0.66f, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR (hsbMix (grey, blue, 0.5f).getHue(), 0.66f, 0.01f);

    EXPECT_EQ (hsbMix (red, orange, -3.0f), hsbMix (red, orange, 0.0f));
    EXPECT_EQ (hsbMix (juce::Colours::transparentBlack.withHue (0.5f), grey, 0.5f).getAlpha(), 128);
}

TEST (LightFieldRendering, ThePaletteRunsFromDarkToTheTintAndGlowsOnlyWithTheFlag)
{
    nimb::ui::LightFieldPalette palette;
    ASSERT_TRUE (palette.update (blueKey, greenTint, juce::Colour (0xffb78cff), false));
    EXPECT_FALSE (palette.update (blueKey, greenTint, juce::Colour (0xffb78cff), false)) << "built once per colour set";

    EXPECT_EQ (palette.at (0, 0).getAlpha(), 0);
    EXPECT_EQ (palette.at (0, 255).getAlpha(), 0xf2);
    EXPECT_EQ (palette.at (0, 255).getGreen(), 255);
    for (int row = 1; row < 112; ++row)
        EXPECT_EQ (palette.at (row, 200), palette.at (0, 200));

    ASSERT_TRUE (palette.update (blueKey, greenTint, juce::Colour (0xffb78cff), true));
    EXPECT_NE (palette.at (111, 200), palette.at (0, 200)) << "the glow colours the high bins";
}
} // namespace
