// The window's background atmosphere: what one rendered image holds (nothing for an empty window,
// the violet glow only with its flag, the light columns over the display's bands) and how the
// cached layer crossfades between two lights, also across a resize or a change of pixel scale.

#include "editor/window/AtmosphereLayer.h"
#include "editor/window/EditorScale.h"
#include "editor/window/SpaceLights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using nimb::ui::AtmosphereLayer;
using nimb::ui::AtmosphereLight;
using nimb::ui::AtmosphereScene;

// The editor's layout at width x height, reduced to what the atmosphere reads: the header, the
// two knob strips and the bar panel's reserve scale with the window, the meter column sits at
// the right of the body and the plot fills the field beside it.
AtmosphereScene editorScene (int width, int height, float pixelScale)
{
    const auto s = nimb::ui::uiScaleFor (width, height);
    const auto r = [s] (int v) { return (int) std::lrint ((float) v * s); };

    AtmosphereScene scene;
    scene.width = width;
    scene.height = height;
    scene.pixelScale = pixelScale;
    scene.uiScale = s;

    const auto header = r (46);
    scene.bodyRect = { 0, header, width, height - header - r (64) - r (68) };
    scene.fieldRect = scene.bodyRect.withHeight (std::max (0, scene.bodyRect.getHeight() - r (180) - r (18)));
    scene.meterRect = scene.bodyRect.withTrimmedLeft (width - r (92));
    scene.plotRect = scene.fieldRect.withTrimmedLeft (r (24)).withTrimmedRight (r (92) + r (24))
                         .withTrimmedTop (r (14)).withTrimmedBottom (r (14)).toFloat();
    return scene;
}

juce::Image render (const AtmosphereScene& scene, const AtmosphereLight& light)
{
    const auto bounds = nimb::ui::atmosphereImageBounds (scene);
    juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    nimb::ui::renderAtmosphere (image, scene, light.key, light.glow, light.nimb);
    return image;
}

// What the window shows: the atmosphere over the editor's opaque dark body.
juce::Image onBlack (const juce::Image& atmosphere)
{
    juce::Image canvas (juce::Image::RGB, atmosphere.getWidth(), atmosphere.getHeight(), true);
    juce::Graphics g (canvas);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (atmosphere, 0, 0);
    return canvas;
}

juce::Image composited (const AtmosphereLayer& layer, const AtmosphereScene& scene)
{
    const auto bounds = nimb::ui::atmosphereImageBounds (scene);
    juce::Image canvas (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), true);
    juce::Graphics g (canvas);
    g.fillAll (juce::Colours::black);
    g.addTransform (juce::AffineTransform::scale (layer.imageScale()));
    layer.composite (g, 1.0f);
    return canvas;
}

int channelDifference (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue())
           + std::abs (a.getAlpha() - b.getAlpha());
}

// The number of pixels that differ between two images of one size.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    EXPECT_EQ (a.getBounds(), b.getBounds());
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                ++differing;

    return differing;
}

bool isBlank (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getARGB() != 0)
                return false;

    return true;
}

AtmosphereLight lightOf (int space)
{
    const auto& light = nimb::theme::spaceLight (space);
    return { light.key, light.glow, space == 7 };
}

const auto hall = lightOf (0);
const auto room = lightOf (3);

TEST (AtmosphereRendering, AnEmptyWindowLeavesTheImageCleared)
{
    for (const auto& [width, height] : { std::pair { 0, 740 }, std::pair { 1100, 0 }, std::pair { 0, 0 } })
    {
        juce::Image image (juce::Image::ARGB, 16, 16, false);
        image.clear (image.getBounds(), juce::Colours::red);

        nimb::ui::renderAtmosphere (image, editorScene (width, height, 1.0f), hall.key, hall.glow, true);

        EXPECT_TRUE (isBlank (image)) << width << " x " << height;
    }
}

TEST (AtmosphereRendering, OnlyTheNimbFlagDrawsTheVioletGlowAtItsPlace)
{
    const auto nimb = lightOf (7);

    for (const auto& [width, height, scale] : { std::tuple { 1100, 740, 1.0f }, std::tuple { 922, 620, 2.0f } })
    {
        const auto scene = editorScene (width, height, scale);

        // Without the flag the glow colour is ignored: no space but NIMB shows a violet light.
        EXPECT_EQ (differingPixels (render (scene, { room.key, nimb.glow, false }), render (scene, { room.key, room.key, false })), 0);

        const auto plain = onBlack (render (scene, { nimb.key, nimb.glow, false }));
        const auto glowing = onBlack (render (scene, { nimb.key, nimb.glow, true }));

        // The added light peaks at 62 % of the width and 22 % of the height, in the glow's hue.
        int peak = 0;
        std::vector<juce::Point<int>> peakPixels;

        for (int y = 0; y < plain.getHeight(); ++y)
            for (int x = 0; x < plain.getWidth(); ++x)
            {
                const auto added = channelDifference (glowing.getPixelAt (x, y), plain.getPixelAt (x, y));

                if (added > peak)
                    peakPixels.clear();

                if (added >= peak)
                {
                    peak = added;
                    peakPixels.push_back ({ x, y });
                }
            }

        juce::Point<double> centre;
        for (const auto p : peakPixels)
            centre += p.toDouble() / (double) peakPixels.size();

        EXPECT_NEAR (centre.x / scale, 0.62 * width, 2.0) << width << " x " << height << " at " << scale << "x";
        EXPECT_NEAR (centre.y / scale, 0.22 * height, 2.0) << width << " x " << height << " at " << scale << "x";

        const auto at = peakPixels.front();
        const auto a = glowing.getPixelAt (at.x, at.y), b = plain.getPixelAt (at.x, at.y);
        const auto added = juce::Colour ((juce::uint8) (a.getRed() - b.getRed()), (juce::uint8) (a.getGreen() - b.getGreen()),
                                         (juce::uint8) (a.getBlue() - b.getBlue()));
        EXPECT_NEAR (added.getHue(), nimb.glow.getHue(), 0.06f);
    }
}

TEST (AtmosphereRendering, BandColumnsStandOverTheDisplaysBands)
{
    // The display's axis: 30 Hz to 18 kHz, logarithmic; the decay solver's six node frequencies,
    // the top one (18.96 kHz, past the axis) held where the grid lines end, 40 px (scaled) and
    // 6 px short of the plot's right edge.
    const double bandHz[] { 63.291142, 244.94897, 692.82031, 2049.3901, 5291.5024, 18960.0 };

    for (const auto& [width, height, scale] : { std::tuple { 1100, 740, 1.0f }, std::tuple { 1100, 740, 2.0f },
                                                std::tuple { 1650, 1110, 1.0f } })
    {
        const auto scene = editorScene (width, height, scale);
        auto unplotted = scene;
        unplotted.plotRect = {};

        const auto withoutDisplay = onBlack (render (unplotted, hall));
        const auto withDisplay = onBlack (render (scene, hall));

        // Before the display has a plot, the grounds are still there.
        EXPECT_FALSE (isBlank (render (unplotted, hall)));

        // A row near the plot's bottom, below its pools and floor glow: only the columns differ.
        const auto plot = scene.plotRect;
        const auto row = (int) ((plot.getBottom() - 10.0f) * scale);
        std::vector<double> centres;
        double weighted = 0.0, weight = 0.0;

        for (int x = 0; x <= withDisplay.getWidth(); ++x)
        {
            const auto d = x < withDisplay.getWidth() ? channelDifference (withDisplay.getPixelAt (x, row), withoutDisplay.getPixelAt (x, row))
                                                      : 0;
            if (d > 0)
            {
                weighted += (x + 0.5) * d;
                weight += d;
            }
            else if (weight > 0.0)
            {
                centres.push_back (weighted / weight / scale);
                weighted = weight = 0.0;
            }
        }

        ASSERT_EQ (centres.size(), 6u) << width << " x " << height << " at " << scale << "x";

        for (size_t band = 0; band < 6; ++band)
        {
            const auto expected = std::min (plot.getX() + plot.getWidth() * std::log (bandHz[band] / 30.0) / std::log (600.0),
                                            (double) plot.getRight() - 40.0 * scene.uiScale - 6.0);
            EXPECT_NEAR (centres[band], expected, 1.0) << "band " << band << ", " << width << " x " << height << " at " << scale << "x";
        }
    }
}

// A layer showing the hall at 1100 x 740, switched to the room a moment ago.
struct Crossfading
{
    Crossfading()
    {
        layer.setFirstLight (hall);
        layer.prepare (scene);
        layer.relight (hall, room);
    }

    AtmosphereScene scene = editorScene (1100, 740, 1.0f);
    AtmosphereLayer layer;
};

TEST (AtmosphereLayer, CrossfadesFromTheOldLightToTheNewOneIn280Ms)
{
    Crossfading fade;
    const auto oldLight = onBlack (render (fade.scene, hall));
    const auto newLight = onBlack (render (fade.scene, room));

    EXPECT_EQ (differingPixels (composited (fade.layer, fade.scene), oldLight), 0);

    int ticks = 0;
    for (; fade.layer.isCrossfading() && ticks < 100; ++ticks)
    {
        const auto frame = composited (fade.layer, fade.scene);

        if (ticks == 8)
        {
            EXPECT_GT (differingPixels (frame, oldLight), 0);
            EXPECT_GT (differingPixels (frame, newLight), 0);
        }

        fade.layer.advance (16.7f);
    }

    EXPECT_EQ (ticks, 17); // 16 ticks of 16.7 ms fall short of 280 ms, the 17th reaches it
    EXPECT_EQ (differingPixels (composited (fade.layer, fade.scene), newLight), 0);
}

TEST (AtmosphereLayer, AResizeOrScaleChangeMidwayKeepsCrossfadingToTheNewLight)
{
    for (const auto& [width, height, scale] : { std::tuple { 922, 620, 1.0f }, std::tuple { 1100, 740, 2.0f } })
    {
        Crossfading fade;
        fade.layer.advance (20.0f);

        // Sized twice in a row, as by a corner drag: the size it rests at is rendered once it
        // has rested, while the crossfade goes on.
        const auto resized = editorScene (width, height, scale);
        fade.layer.invalidate();
        fade.layer.prepare (editorScene (width + 8, height + 5, scale));
        fade.layer.advance (16.7f);
        fade.layer.invalidate();
        fade.layer.prepare (resized);
        EXPECT_TRUE (fade.layer.advance (AtmosphereLayer::resizeSettleMs));
        fade.layer.prepare (resized);

        const auto where = juce::String (width) + " x " + juce::String (height) + " at " + juce::String (scale) + "x";
        EXPECT_FALSE (fade.layer.isStretching()) << where;
        EXPECT_TRUE (fade.layer.isCrossfading()) << where;
        EXPECT_EQ (differingPixels (fade.layer.fromImage(), render (resized, hall)), 0) << where;
        EXPECT_EQ (differingPixels (fade.layer.toImage(), render (resized, room)), 0) << where;

        fade.layer.advance (280.0f);

        EXPECT_FALSE (fade.layer.isCrossfading()) << where;
        EXPECT_EQ (differingPixels (composited (fade.layer, resized), onBlack (render (resized, room))), 0) << where;
    }
}

TEST (AtmosphereLayer, RendersOnlyWhenTheLightTheLayoutOrTheScaleChanged)
{
    struct Case
    {
        const char* change;
        std::function<AtmosphereScene (AtmosphereLayer&, AtmosphereScene)> apply;
        bool rendered, reallocated;
    };

    // A change of light renders the new light into an image of its own: the one on screen stays
    // as it is, as the first image of the crossfade.
    const Case cases[] {
        { "nothing", [] (AtmosphereLayer&, AtmosphereScene s) { return s; }, false, false },
        { "a frame of crossfade", [] (AtmosphereLayer& l, AtmosphereScene s) { l.advance (16.7f); return s; }, false, false },
        { "the light", [] (AtmosphereLayer& l, AtmosphereScene s) { l.relight (hall, room); return s; }, true, true },
        { "a resize to the same size", [] (AtmosphereLayer& l, AtmosphereScene s) { l.invalidate(); return s; }, true, false },
        { "the display's plot", [] (AtmosphereLayer&, AtmosphereScene s) { s.plotRect = s.plotRect.reduced (10.0f); return s; }, true, false },
        { "the pixel scale", [] (AtmosphereLayer&, AtmosphereScene s) { s.pixelScale = 2.0f; return s; }, true, true },
    };

    const juce::Colour marker (0xff123456);

    for (const auto& c : cases)
    {
        AtmosphereLayer layer;
        layer.setFirstLight (hall);
        auto scene = editorScene (1100, 740, 1.0f);
        layer.prepare (scene);

        const auto* pixelsBefore = layer.toImage().getPixelData();
        auto shared = layer.toImage(); // the same pixels: a mark on them stays until a render clears it
        shared.setPixelAt (0, 0, marker);

        scene = c.apply (layer, scene);
        layer.prepare (scene);

        EXPECT_EQ (layer.toImage().getPixelAt (0, 0) != marker, c.rendered) << c.change;
        EXPECT_EQ (layer.toImage().getPixelData() != pixelsBefore, c.reallocated) << c.change;

        if (layer.isCrossfading())
        {
            EXPECT_EQ (layer.fromImage().getPixelAt (0, 0), marker) << c.change << ": the image left is kept, not rendered again";
        }
    }
}

TEST (AtmosphereLayer, HoldsASecondImageOnlyWhileCrossfading)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        AtmosphereLayer layer;
        layer.setFirstLight (hall);
        const auto scene = editorScene (1100, 740, scale);
        layer.prepare (scene);
        EXPECT_TRUE (layer.toImage().isValid());
        EXPECT_FALSE (layer.fromImage().isValid()) << "at rest, " << scale << "x";

        layer.relight (hall, room);
        layer.prepare (scene);
        EXPECT_TRUE (layer.fromImage().isValid()) << "crossfading, " << scale << "x";

        layer.advance (AtmosphereLayer::crossfadeMs);
        layer.prepare (scene);
        EXPECT_FALSE (layer.isCrossfading());
        EXPECT_FALSE (layer.fromImage().isValid()) << "after the crossfade, " << scale << "x";
        EXPECT_EQ (differingPixels (composited (layer, scene), onBlack (render (scene, room))), 0);
    }
}

TEST (AtmosphereLayer, ACornerDragShowsTheLastImageStretchedAndRendersWhereTheSizeRests)
{
    AtmosphereLayer layer;
    layer.setFirstLight (hall);
    layer.prepare (editorScene (1100, 740, 2.0f));
    layer.advance (1000.0f);

    // The first size after a rest is rendered at once: a host or a single step sizes the window so.
    layer.invalidate();
    layer.prepare (editorScene (1108, 745, 2.0f));
    EXPECT_FALSE (layer.isStretching());
    const auto firstStep = layer.toImage();
    EXPECT_EQ (firstStep.getBounds(), nimb::ui::atmosphereImageBounds (editorScene (1108, 745, 2.0f)));

    // Each further step of the drag, one display frame later, renders and allocates nothing.
    auto width = 1108;
    for (int step = 0; step < 12; ++step)
    {
        EXPECT_FALSE (layer.advance (16.7f));
        width += 8;
        layer.invalidate();
        layer.prepare (editorScene (width, juce::roundToInt (width * 740.0 / 1100.0), 2.0f));
        EXPECT_TRUE (layer.isStretching()) << "step " << step;
        EXPECT_EQ (layer.toImage().getPixelData(), firstStep.getPixelData()) << "step " << step;
    }

    // Sizes set with no display frame between them are each rendered, as for pictures taken at
    // several sizes in a row.
    {
        AtmosphereLayer burst;
        burst.setFirstLight (hall);
        burst.prepare (editorScene (1100, 740, 1.0f));
        burst.advance (1000.0f);
        for (const auto w : { 1200, 1300 })
        {
            const auto sized = editorScene (w, juce::roundToInt (w * 740.0 / 1100.0), 1.0f);
            burst.invalidate();
            burst.prepare (sized);
            EXPECT_FALSE (burst.isStretching()) << w;
            EXPECT_EQ (burst.toImage().getBounds(), nimb::ui::atmosphereImageBounds (sized)) << w;
        }
    }

    // Stretched, the last image still covers the whole window.
    const auto rest = editorScene (width, juce::roundToInt (width * 740.0 / 1100.0), 2.0f);
    const auto stretched = composited (layer, rest);
    const auto proper = onBlack (render (rest, hall));
    const auto edge = juce::Point<int> (stretched.getWidth() - 1, stretched.getHeight() / 2);
    EXPECT_NE (proper.getPixelAt (edge.x, edge.y), juce::Colours::black);
    EXPECT_LE (channelDifference (stretched.getPixelAt (edge.x, edge.y), proper.getPixelAt (edge.x, edge.y)), 8);

    // Once the size has rested, the layer asks for one repaint, which renders it.
    int asked = 0;
    for (float ms = 0.0f; ms < 2.0f * AtmosphereLayer::resizeSettleMs; ms += 16.7f)
        asked += layer.advance (16.7f) ? 1 : 0;
    EXPECT_EQ (asked, 1);

    layer.prepare (rest);
    EXPECT_FALSE (layer.isStretching());
    EXPECT_EQ (differingPixels (layer.toImage(), render (rest, hall)), 0);
}
} // namespace
