// The drawing of the decay-contour display, layer by layer.

#include "editor/display/LightField.h"

#include "editor/controls/KnobDefinitions.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "editor/controls/SpaceRelabelling.h"

#include "glass/BrandFont.h"
#include "glass/DevicePixelSnap.h"
#include "glass/GlassSurfaces.h"
#include "glass/Palette.h"

#include <cmath>

namespace nimb::ui
{
namespace
{
using nimb::ui::withAlphaClamped;

constexpr float gridHz[] { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f };
constexpr float gridRatios[] { 4.0f, 2.0f, 1.0f, 0.5f, 0.25f };

// Truncates toward zero rather than flooring, so -0.5 becomes 0.
int truncated (float v) { return (int) v; }
} // namespace

// Every grid ratio in one form, as few decimals as it needs: 4x, 1x, 0.5x, 0.25x.
juce::String LightField::ratioLabel (float ratio)
{
    // For 4, "4.00" becomes "4." and then "4", giving "4x". For 0.5, "0.50" becomes "0.5", giving
    // "0.5x".
    return juce::String (ratio, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + "x";
}

nimb::ui::KnobValueParts LightField::decayReadout() const
{
    // The decay format takes the cap that the cached space sets on decay.
    return nimb::ui::knobValueParts (decaySeconds, nimb::ui::knobValueFormatOf (processor.getParameterTree(), nimb::param::decay,
                                                                                nimb::ui::decayCapIn (cachedSpace)));
}

nimb::ui::KnobValueParts LightField::mixReadout() const
{
    return nimb::ui::knobValueParts (mixPercent, nimb::ui::knobValueFormatOf (processor.getParameterTree(), nimb::param::mix));
}

juce::String LightField::bandSecondsText (float seconds) const
{
    return nimb::ui::knobValueToText (seconds, nimb::ui::knobValueFormatOf (processor.getParameterTree(), nimb::param::decay));
}

void LightField::paint (juce::Graphics& g)
{
    // glowGain is 0.16 when bypassed, 1.15 when frozen, and otherwise 1 - 0.55 * duckAmount (duck
    // 0.4 gives 0.78), then scaled by fieldAlpha. In nonlin mode, strength 0.25 dims the contour
    // and the nodes.
    const auto nonlin = isNonlin();
    // Freeze reads as frozen only outside nonlin mode; in nonlin mode it shows as the held-window
    // caption instead.
    const auto frozen = freezeAmount > 0.5f && ! nonlin;
    auto glowGain = bypassed ? 0.16f : (frozen ? 1.15f : 1.0f - 0.55f * duckAmount);
    glowGain *= fieldAlpha;
    const auto strength = nonlin ? 0.25f : 1.0f;

    // Every layer but the meter column's light and divider stays inside the plot, however small.
    const auto plotVisible = plot.getWidth() >= 1.0f && plot.getHeight() >= 1.0f;

    // The light is drawn first, behind the grid and everything after it.
    if (! reducedMode)
        paintLight (g, glowGain);

    if (plotVisible)
    {
        juce::Graphics::ScopedSaveState inside (g);
        g.reduceClipRegion (plot.toNearestInt());
        paintGrid (g);
    }

    // The one-pixel divider sits at the plot's right edge, drawn outside the plot clip because the
    // meter column lies to its right.
    if (meterReserve > 0 && plot.getHeight() >= 1.0f)
    {
        g.setColour (plexa::glass::line.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, 0.9f * frameAlpha)));
        g.fillRect ((float) truncated (plot.getRight()), plot.getY(), 1.0f, plot.getHeight());
    }

    if (! plotVisible)
        return;

    juce::Graphics::ScopedSaveState inside (g);
    g.reduceClipRegion (plot.toNearestInt());

    if (! reducedMode)
        paintSilhouette (g, glowGain);

    paintAxisLabels (g);
    paintContour (g, glowGain, strength);
    paintNodes (g, glowGain, strength);
    paintTexts (g);
    paintReadouts (g);
    paintStateFrames (g);
}

// The layer's image is in device pixels. Scaling by 1 / pixelScale and translating to the origin
// puts each image pixel on one device pixel, and the clip keeps the stale pixels outside the lit
// area from being drawn. At scale 1.25, a lit area of (10, 0, 50, 40) clips to logical (8, 0, 40,
// 32) plus the origin.
void LightField::drawLightLayer (juce::Graphics& g, const nimb::ui::LightFieldLightLayer& layer,
                                 juce::Point<float> origin, float pixelScale)
{
    const auto lit = layer.getLitArea();

    if (lit.isEmpty())
        return;

    // Drawn 1:1 onto the device's pixels, and only where there is light.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion ((lit.toFloat() / pixelScale + origin).getSmallestIntegerContainer());
    g.drawImageTransformed (layer.getImage(), juce::AffineTransform::scale (1.0f / pixelScale).translated (origin));
}

void LightField::paintLight (juce::Graphics& g, float glowGain)
{
    if (! (plot.getWidth() >= 1.0f && plot.getHeight() >= 1.0f))
        return;

    // The light image stretched over the plot with bilinear interpolation (medium resampling
    // quality), made at the device's pixel scale by the display's own layer.
    const auto pixelScale = pixelScaleOf (g);
    const auto& image = history.getImage();
    // Logical sizes become device pixels, never fewer than 1: a plot 300 wide at 1.25 is 375.
    const auto device = [pixelScale] (float logical) { return juce::jmax (1, juce::roundToInt (logical * pixelScale)); };

    // Opacity is 0.85 * glowGain, capped at 1. An alignment of pixelScale widens the lit area to
    // whole logical pixels.
    plotLight.update (image, 0, image.getWidth(), history.getLitBounds(), history.getGeneration(),
                      device (plot.getWidth()), device (plot.getHeight()), juce::jmin (1.0f, 0.85f * glowGain), pixelScale);
    drawLightLayer (g, plotLight, onDevicePixel (plot.getPosition(), pixelScale), pixelScale);

    // The two right-most columns (110 and 111), stretched over the meter column.
    const juce::Rectangle<float> column (plot.getRight(), plot.getY(), (float) meterReserve, plot.getHeight());

    // The meter column's layer is neither updated nor drawn when the clip misses the column.
    if (meterReserve > 0 && g.clipRegionIntersects (column.getSmallestIntegerContainer()))
    {
        columnLight.update (image, image.getWidth() - 2, 2, history.getLitBounds(), history.getGeneration(),
                            device (column.getWidth()), device (column.getHeight()), juce::jmin (1.0f, 0.48f * glowGain),
                            pixelScale);
        drawLightLayer (g, columnLight, onDevicePixel (column.getPosition(), pixelScale), pixelScale);
    }
}

float LightField::pixelScaleOf (juce::Graphics& g)
{
    // Physical scales are held between 1 and 3, which bounds the layers' image sizes.
    return juce::jlimit (1.0f, 3.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}

juce::Point<float> LightField::onDevicePixel (juce::Point<float> local, float pixelScale) const
{
    // The display's top at 46 lands on 57.5 device pixels at 125 %.
    return plexa::glass::onDevicePixel (*this, local, pixelScale);
}

juce::Rectangle<int> LightField::ratioLabelBox (float ratio) const
{
    const auto s = scale();
    // The box is 40 * s wide and 12 high, centred on the ratio's line and ending 2 pixels inside
    // the plot's right edge. The ratio lines stop 40 * s + 6 from that edge, so the label sits in
    // the gap.
    return { truncated (plot.getRight() - 40.0f * s - 2.0f), truncated (yOfRatio (ratio)) - 6, truncated (40.0f * s), 12 };
}

void LightField::paintGrid (juce::Graphics& g)
{
    const auto s = scale();
    const auto px = plot.getX(), py = plot.getY(), pw = plot.getWidth(), ph = plot.getHeight();

    // The lines are a handful of rectangles, cheaper to fill than to copy from a plot-sized
    // cache that is transparent nearly everywhere; the picture is the same.
    if (ph - 10.0f > 0.0f)
    {
        for (const auto hz : gridHz)
        {
            const auto major = hz == 100.0f || hz == 1000.0f || hz == 10000.0f;
            g.setColour (major ? plexa::glass::line.withAlpha ((juce::uint8) 0x8c)
                               : plexa::glass::lineSoft.withAlpha ((juce::uint8) 0x80));
            g.fillRect ((float) truncated (xOfHz (hz)), py + 6.0f, 1.0f, ph - 10.0f);
        }
    }

    const auto lineWidth = pw - 40.0f * s - 12.0f;

    if (lineWidth > 0.0f)
    {
        for (const auto ratio : gridRatios)
        {
            // The line at ratio 1 is drawn at full alpha and the others at 0.8.
            g.setColour (plexa::glass::line.withAlpha (ratio == 1.0f ? 1.0f : 0.8f));
            g.fillRect (px + 6.0f, yOfRatio (ratio) - 0.5f, lineWidth, 1.0f);
        }
    }

    // The labels, drawn once per geometry and scale.
    auto area = ratioLabelBox (4.0f);
    for (const auto ratio : gridRatios)
        if (ratio > 0.26f)
            area = area.getUnion (ratioLabelBox (ratio));

    ratioLabels.update (area.expanded (2), pixelScaleOf (g), geometryVersion, [this] (juce::Graphics& cache) {
        cache.setColour (plexa::glass::textMid);
        cache.setFont (fonts.ratio);

        for (const auto ratio : gridRatios)
            if (ratio > 0.26f)
                cache.drawText (ratioLabel (ratio), ratioLabelBox (ratio), juce::Justification::centredRight, false);
    });
    // The cache is placed at its area's top-left corner, snapped to a device pixel.
    ratioLabels.paint (g, onDevicePixel (ratioLabels.getArea().getPosition().toFloat(), pixelScaleOf (g)));
}

void LightField::paintSilhouette (juce::Graphics& g, float glowGain)
{
    // The levels are drawn as a filled area rising from one pixel above the plot's bottom to at
    // most 27 % of its height. The power 1.35 lowers mid levels: 0.5 becomes about 0.39, which is
    // 0.106 * ph.
    const auto& levels = analysis.displayedLevels();
    const auto px = plot.getX(), pw = plot.getWidth(), ph = plot.getHeight();
    const auto base = plot.getY() + ph - 1.0f;
    const auto n = (int) levels.size();

    silhouette.clear();
    silhouetteLine.clear();
    silhouette.startNewSubPath (px, base);

    for (int i = 0; i < n; ++i)
    {
        const auto level = juce::jlimit (0.0f, 1.0f, levels[(size_t) i]);
        // The bins are spread evenly from the plot's left edge to its right edge.
        const juce::Point<float> p (px + (float) i * pw / (float) (n - 1), base - std::pow (level, 1.35f) * 0.27f * ph);
        silhouette.lineTo (p);

        if (i == 0)
            silhouetteLine.startNewSubPath (p);
        else
            silhouetteLine.lineTo (p);
    }

    // The fill closes back along the baseline; silhouetteLine holds the same points, left open,
    // for the strokes.
    silhouette.lineTo (px + pw, base);
    silhouette.closeSubPath();

    // One gradient kept and recoloured, rather than a new one per frame.
    if (silhouetteFill.getNumColours() != 3)
    {
        silhouetteFill = juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, 0.0f, juce::Colours::transparentBlack, 1.0f, 0.0f, false);
        silhouetteFill.addColour (0.5, juce::Colours::transparentBlack);
    }

    silhouetteFill.point1 = { px, base };
    silhouetteFill.point2 = { px + pw, base };
    silhouetteFill.setColour (0, withAlphaClamped (lightKey, 0.42f * glowGain));
    silhouetteFill.setColour (1, withAlphaClamped (lightKey, 0.40f * glowGain));
    // The right end takes lightGlow when glowFlag is set.
    silhouetteFill.setColour (2, withAlphaClamped (glowFlag ? lightGlow : lightKey, 0.42f * glowGain));
    g.setGradientFill (silhouetteFill);
    g.fillPath (silhouette);

    // The strokes go on in three layers: a wide faint halo, then a core, then a lighter, thinner
    // highlight.
    const auto stroke = [&] (float width, juce::Colour colour) {
        g.setColour (colour);
        g.strokePath (silhouetteLine, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    };
    stroke (5.0f, withAlphaClamped (lightTint, 0.2f * glowGain));
    stroke (1.4f, withAlphaClamped (lightTint, 0.85f * glowGain));
    stroke (1.0f, withAlphaClamped (nimb::ui::lightenChannels (lightTint, 0.6060606f), 0.95f * glowGain));
}

void LightField::drawOutlinedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                                   const juce::Font& font)
{
    g.setFont (font);
    // Four copies, offset by one pixel in the background colour, make an outline around the text
    // drawn on top.
    g.setColour (withAlphaClamped (plexa::glass::glassBg, 0.6f * frameAlpha));

    for (const auto offset : { juce::Point<int> (-1, 0), juce::Point<int> (1, 0), juce::Point<int> (0, -1),
                               juce::Point<int> (0, 1) })
        g.drawText (text, box + offset, juce::Justification::centred, false);

    g.setColour (plexa::glass::textMid.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, 0.9f * frameAlpha)));
    g.drawText (text, box, juce::Justification::centred, false);
}

std::array<juce::Rectangle<int>, 4> LightField::axisLabelBoxes() const
{
    const auto s = scale();
    const auto box = [&] (float hz) {
        const auto x = xOfHz (hz);
        return juce::Rectangle<int> (truncated (x - 16.0f * s), truncated (plot.getBottom() - 18.0f * s),
                                     truncated (32.0f * s), truncated (12.0f * s));
    };

    // Boxes 0 to 2 sit under the 100 Hz, 1 kHz and 10 kHz lines near the plot's bottom. Box 3 sits
    // at the 0.25 ratio line on the right. The lambda at 711 relies on this order.
    return { box (100.0f), box (1000.0f), box (10000.0f),
             { truncated (plot.getRight() - 42.0f * s), truncated (yOfRatio (0.25) - 6.0f * s), truncated (40.0f * s),
               truncated (12.0f * s) } };
}

void LightField::paintAxisLabels (juce::Graphics& g)
{
    const auto boxes = axisLabelBoxes();
    auto area = boxes[0];
    axisLabelParts.clear();

    for (const auto& box : boxes)
    {
        area = area.getUnion (box);
        // Each box, grown by 3 and kept separate, is handed to paint along with the cache.
        axisLabelParts.addWithoutMerging (box.expanded (3));
    }

    // Drawn once per geometry, scale and fade: twenty outlined texts are the costliest part of a
    // frame in the renderer's allocations.
    const auto key = (juce::uint64) geometryVersion | ((juce::uint64) juce::roundToInt (frameAlpha * 100000.0f) << 32);

    axisLabels.update (area.expanded (3), pixelScaleOf (g), key, [this, boxes] (juce::Graphics& cache) {
        drawOutlinedText (cache, label100, boxes[0], fonts.axis);
        drawOutlinedText (cache, label1k, boxes[1], fonts.axis);
        drawOutlinedText (cache, label10k, boxes[2], fonts.axis);
        drawOutlinedText (cache, labelQuarter, boxes[3], fonts.ratio);
    });
    axisLabels.paint (g, onDevicePixel (axisLabels.getArea().getPosition().toFloat(), pixelScaleOf (g)), &axisLabelParts);
}

void LightField::paintContour (juce::Graphics& g, float glowGain, float strength)
{
    updateContour();

    g.setColour (withAlphaClamped (lightKey, 0.15f * glowGain * strength));
    g.fillPath (contourWide);
    g.setColour (withAlphaClamped (lightTint, 0.95f * glowGain * strength));
    g.fillPath (contourThin);
}

const juce::Path& LightField::updateContour()
{
    // The ends run flat from the outer nodes to the grid lines' ends, clear of the ratio labels.
    const auto left = plot.getX() + 6.0f;
    // The right end never lies left of the left end, even in a narrow plot.
    const auto right = juce::jmax (left, plot.getRight() - 40.0f * scale() - 6.0f);
    std::array<juce::Point<float>, numBands + 2> points;
    // The flat end takes the first node's height, and lies at the node itself if the node is
    // further left than the grid's start.
    points[0] = { juce::jmin (left, nodeCentre (0).x), nodeCentre (0).y };

    for (int i = 0; i < numBands; ++i)
        points[(size_t) i + 1] = nodeCentre (i);

    points[numBands + 1] = { juce::jmax (right, nodeCentre (numBands - 1).x), nodeCentre (numBands - 1).y };

    // The path and both stroked outlines are rebuilt only when a point has moved.
    if (! contourMade || points != contourPoints)
    {
        contourPoints = points;
        contourMade = true;
        contour.clear();
        contour.startNewSubPath (points[0]);
        contour.lineTo (points[1]);

        // A monotone cubic through the nodes (Fritsch and Carlson): between two nodes the curve
        // never rises above the higher nor sinks below the lower, so it cannot swing past the
        // outer nodes or out of the ratio range. It is level at a peak, a trough and both ends.
        const auto node = [&] (int i) { return points[(size_t) i + 1]; };
        const auto secant = [&] (int i) {
            const auto dx = node (i + 1).x - node (i).x;
            return dx > 0.0f ? (node (i + 1).y - node (i).y) / dx : 0.0f;
        };

        // Slopes stay zero at the first and last nodes, and wherever the two secants differ in
        // sign or either is zero.
        std::array<float, numBands> slopes {};

        for (int i = 1; i < numBands - 1; ++i)
        {
            const auto before = secant (i - 1), after = secant (i);

            // The mean of the secants is limited to three times the smaller one. Secants 1 and 3
            // give min(2, 3, 9) = 2; secants 0.1 and 2 give min(1.05, 0.3, 6) = 0.3.
            if (before * after > 0.0f)
                slopes[(size_t) i] = std::copysign (juce::jmin (0.5f * std::abs (before + after),
                                                                3.0f * std::abs (before), 3.0f * std::abs (after)),
                                                    before);
        }

        for (int segment = 0; segment < numBands - 1; ++segment)
        {
            const auto p1 = node (segment), p2 = node (segment + 1);
            const auto dx = p2.x - p1.x;

            // Each segment becomes 12 straight pieces. x moves linearly with t, and y follows the
            // cubic Hermite basis with tangents dx * slope.
            for (int piece = 1; piece <= 12; ++piece)
            {
                const auto t = (float) piece / 12.0f;
                const auto t2 = t * t, t3 = t2 * t;
                const auto y = (2.0f * t3 - 3.0f * t2 + 1.0f) * p1.y + (t3 - 2.0f * t2 + t) * dx * slopes[(size_t) segment]
                               + (3.0f * t2 - 2.0f * t3) * p2.y + (t3 - t2) * dx * slopes[(size_t) segment + 1];
                contour.lineTo (p1.x + t * dx, y);
            }
        }

        contour.lineTo (points[numBands + 1]);
        // A 7-wide outline for the glow and a 1.8-wide outline for the core, both with rounded
        // joins and ends.
        juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (contourWide, contour, {}, 3.0f);
        juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (contourThin, contour, {}, 3.0f);
    }

    return contour;
}

void LightField::paintNodes (juce::Graphics& g, float glowGain, float strength)
{
    const auto s = scale();

    for (int i = 0; i < numBands; ++i)
    {
        // Hovering, dragging, stepping or selecting a band makes its discs larger and brighter.
        const auto active = i == hoveredBand || i == draggedBand || i == steppingBand || i == selectedBand;
        const auto centre = nodeCentre (i);
        const auto disc = [&] (float diameter, juce::Colour colour) {
            g.setColour (colour);
            g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
        };

        // There are three discs: an outer halo, a middle glow and a core. The core turns textHi
        // when the band is active.
        disc ((active ? 44.0f : 40.0f) * s, withAlphaClamped (lightKey, (active ? 0.18f : 0.11f) * glowGain * strength));
        disc ((active ? 24.0f : 20.0f) * s, withAlphaClamped (lightKey, (active ? 0.55f : 0.28f) * glowGain * strength));
        disc ((active ? 10.5f : 9.0f) * s,
              withAlphaClamped (active ? plexa::glass::textHi : lightTint, juce::jmin (glowGain, 1.0f) * strength));
    }

    // The value label of the dragged band and of the band being stepped, unless it is selected
    // (the selected band shows its entry instead).
    for (const auto band : { draggedBand, steppingBand != draggedBand ? steppingBand : -1 })
    {
        if (band < 0 || band >= numBands || band == selectedBand)
            continue;

        const auto ratio = bands[(size_t) band].displayedRatio;
        const auto centre = nodeCentre (band);
        // The seconds are the decay scaled by the band's ratio: a ratio of 0.5 at a 2 s decay
        // shows 1 s.
        valueLabelText = nimb::ui::bandRatioText (ratio) + "   " + bandSecondsText (decaySeconds * ratio);
        g.setColour (plexa::glass::textHi.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, frameAlpha)));
        g.setFont (fonts.valueLabel);
        g.drawText (valueLabelText,
                    juce::Rectangle<int> (truncated (centre.x - 60.0f * s), truncated (centre.y - 32.0f * s),
                                          truncated (120.0f * s), truncated (16.0f * s)),
                    juce::Justification::centred, false);
    }
}

void LightField::paintTexts (juce::Graphics& g)
{
    if (isNonlin())
    {
        // The stored-contour label fills the bottom 30 pixels of the plot inset by 16, or less if
        // the inset plot is shorter.
        const auto strip = plot.reduced (16.0f);

        if (! strip.isEmpty())
        {
            g.setColour (plexa::glass::textMid);
            g.setFont (fonts.state);
            g.drawText (labelContourStored,
                        strip.withTop (juce::jmax (strip.getY(), strip.getBottom() - 30.0f)).toNearestInt(),
                        juce::Justification::centred, false);
        }
    }

    if (selectedBand >= 0 && selectedBand < numBands && entries[(size_t) selectedBand] != nullptr
        && entries[(size_t) selectedBand]->isVisible())
    {
        const auto entry = entries[(size_t) selectedBand]->getBounds();
        g.setColour (plexa::glass::textMid);
        g.setFont (fonts.state);
        // The target text sits 2 pixels below the selected band's entry, as wide as the entry and
        // 18 tall.
        g.drawText (targetText, juce::Rectangle<int> (entry.getX(), entry.getBottom() + 2, entry.getWidth(), 18),
                    juce::Justification::centred, false);
    }
}

juce::Colour LightField::captionColour() const
{
    float dimHue = 0.0f, dimSat = 0.0f, dimBri = 0.0f, keyHue = 0.0f, keySat = 0.0f, keyBri = 0.0f;
    plexa::glass::textDim.getHSB (dimHue, dimSat, dimBri);
    lightKey.getHSB (keyHue, keySat, keyBri);

    // It keeps the key's hue and moves saturation and brightness 60 % of the way from textDim
    // toward the key. A dim saturation of 0.1 and a key saturation of 0.6 give 0.4.
    const juce::Colour caption (keyHue, dimSat + 0.6f * (keySat - dimSat), dimBri + 0.6f * (keyBri - dimBri), 1.0f);
    return caption.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, frameAlpha));
}

void LightField::paintReadouts (juce::Graphics& g)
{
    const auto s = scale();
    const auto nonlin = isNonlin();
    const auto frozen = freezeAmount > 0.5f && ! nonlin;
    const auto valueColour = withAlphaClamped (plexa::glass::textHi, (bypassed ? 0.35f : 0.95f) * frameAlpha);
    const auto caption = captionColour();

    // The texts are made again only when the numbers they show change.
    const auto decayCap = (float) nimb::ui::decayCapIn (cachedSpace);
    // A cap of zero or less leaves the decay uncapped.
    const auto shownDecay = decayCap > 0.0f ? juce::jmin (decaySeconds, decayCap) : decaySeconds;

    if (shownDecay != decayTextValue)
    {
        decayTextValue = shownDecay;
        auto parts = decayReadout();
        decayText = std::move (parts.number);
        decayUnit = std::move (parts.unit);
    }

    if (mixPercent != mixTextValue)
    {
        mixTextValue = mixPercent;
        auto parts = mixReadout();
        mixText = std::move (parts.number);
        mixUnit = std::move (parts.unit);
    }

    const juce::Rectangle<float> box (plot.getX() + 18.0f * s, plot.getY() + 12.0f * s, 224.0f * s, 46.0f * s);
    const auto size = 0.8846154f * s;

    // Frozen and active: the hold label is drawn four times, offset by 1.5 * s in a faint key
    // colour as a halo, then once on top in the tint. Frozen and bypassed: it shows with its
    // seconds unit in the dimmed value colour.
    if (frozen && ! bypassed)
    {
        const auto offset = 1.5f * s;
        const auto halo = withAlphaClamped (lightKey, 0.2f * frameAlpha);

        for (const auto delta : { juce::Point<float> (-offset, 0.0f), juce::Point<float> (offset, 0.0f),
                                  juce::Point<float> (0.0f, -offset), juce::Point<float> (0.0f, offset) })
            plexa::glass::drawHeroReadout (g, box + delta, labelHold, {}, halo, size);

        plexa::glass::drawHeroReadout (g, box, labelHold, {}, withAlphaClamped (lightTint, 0.98f * frameAlpha), size);
    }
    else if (frozen)
    {
        plexa::glass::drawHeroReadout (g, box, labelHold, labelSeconds, valueColour, size);
    }
    else
    {
        plexa::glass::drawHeroReadout (g, box, decayText, decayUnit, valueColour, size);
    }

    g.setColour (caption);
    g.setFont (fonts.caption);
    const auto captionBox = juce::Rectangle<float> (box.getX(), box.getY() + 44.0f * s, 224.0f * s, 14.0f * s);

    // The caption follows the readout: frozen, then the nonlin window (held or not), and otherwise
    // decay.
    if (frozen)
        g.drawText (labelFrozen, captionBox, juce::Justification::centred, false);
    else if (nonlin)
        g.drawText (freezeAmount > 0.5f ? labelWindowHeld : labelWindow, captionBox, juce::Justification::centred, false);
    else
        g.drawText (labelDecay, captionBox, juce::Justification::centred, false);

    // The mix readout sits at the right, at 0.52 times the decay readout's size, 18 * s in from
    // the plot's edge.
    const juce::Rectangle<float> mixBox (plot.getRight() - 18.0f * s - 224.0f * s, plot.getY() + 16.0f * s, 224.0f * s,
                                         0.52f * 46.0f * s);
    plexa::glass::drawHeroReadout (g, mixBox, mixText, mixUnit, valueColour, 0.52f * size);

    g.setColour (caption);
    g.setFont (fonts.caption);
    g.drawText (labelMix, juce::Rectangle<float> (mixBox.getX(), mixBox.getY() + 0.52f * 46.0f * s + s, 224.0f * s, 13.0f * s),
                juce::Justification::centred, false);
}

void LightField::paintStateFrames (juce::Graphics& g)
{
    const auto frozen = freezeAmount > 0.5f && ! isNonlin();

    if (frozen && ! bypassed)
    {
        // The frame's alpha grows with freezeAmount: a soft 6-wide rectangle inset by 4, and a
        // sharper 1.6-wide one inset by 1.
        const auto f = juce::jlimit (0.0f, 1.0f, freezeAmount) * frameAlpha;
        g.setColour (withAlphaClamped (lightTint, 0.14f * f));
        g.drawRect (plot.reduced (4.0f), 6.0f);
        g.setColour (withAlphaClamped (lightTint, 0.55f * f));
        g.drawRect (plot.reduced (1.0f), 1.6f);
    }

    if (bypassed)
    {
        g.setColour (plexa::glass::textDim.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, frameAlpha)));
        g.setFont (fonts.bypassed);
        g.drawText (labelBypassed, bypassedLabelArea(), juce::Justification::centred, false);
    }
}

juce::Rectangle<float> LightField::bypassedLabelArea() const
{
    // The strip above the highest ratio a node can take, between the two readouts: no node or
    // contour reaches into it.
    const auto s = scale();
    const auto clear = yOfRatio (4.0) - plot.getY() - 12.0f * s;
    // The strip starts 4 * s below the plot's top and 250 * s in from its left, and leaves 250 * s
    // free at the right. Its bottom lies 12 * s above the line at ratio 4, and both sizes are
    // clamped to zero.
    return { plot.getX() + 250.0f * s, plot.getY() + 4.0f * s, juce::jmax (0.0f, plot.getWidth() - 500.0f * s),
             juce::jmax (0.0f, clear - 4.0f * s) };
}
} // namespace nimb::ui
