// The tail as light on the decay display: analysis of the wet ring, the scrolling light image,
// the silhouette, and the plot's grid and axis labels.

#include "editor/display/TailLight.h"

#include "glass/DevicePixelSnap.h"
#include "glass/Palette.h"

#include <cmath>

namespace nimb::ui
{
namespace
{
constexpr float gridHz[] { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f };
constexpr float gridRatios[] { 4.0f, 2.0f, 1.0f, 0.5f, 0.25f };

int truncated (float v) { return (int) v; }
} // namespace

TailLight::TailLight (const juce::Component& d, const LightFieldState& s) : display (d), state (s) {}

bool TailLight::advance (double sampleRate, double elapsedMs)
{
    palette.update (state.lightKey, state.lightTint, state.lightGlow, state.glowFlag);

    // With reduced effects nothing is analysed, and what the reader appended is forgotten, so that
    // the light resumes with the present signal rather than with what piled up while it was off.
    if (! state.reducedMode)
        analysis.analyse (sampleRate, elapsedMs);
    else
        analysis.discardPending();

    if (analysis.largestDisplayedLevel() <= 0.003f)
        quietMs = juce::jmin (quietMs + elapsedMs, 1.0e12);
    else
        quietMs = 0.0;

    if (state.bypassed || isStill() || state.freezeAmount > 0.9f)
        return false;

    const auto wasLit = ! history.getLitBounds().isEmpty();
    const auto rows = history.advance (analysis.displayedLevels(), palette, nominalFramesIn (elapsedMs));
    rowsScrolled += rows;
    // A light dark everywhere scrolls for a while after the window opens; nothing shows it.
    return rows > 0 && (wasLit || ! history.getLitBounds().isEmpty());
}

// The silhouette follows the analysis also while the light stands still (frozen, bypassed): a
// level that moved by a visible step since the last repaint asks for one.
bool TailLight::silhouetteMoved()
{
    if (state.reducedMode)
        return false;

    const auto& levels = analysis.displayedLevels();
    auto moved = false;

    for (size_t i = 0; i < levels.size() && ! moved; ++i)
        moved = std::abs (levels[i] - paintedLevels[i]) > silhouetteStep;

    if (moved)
        std::copy (levels.begin(), levels.end(), paintedLevels.begin());

    return moved;
}

void TailLight::enterReducedEffects()
{
    history.clear();
    analysis.clearLevels();
    // Already past the stillness threshold, as if the light had been quiet for 232 frames.
    quietMs = 232.0 * nominalFrameMs;
}

bool TailLight::isStill() const noexcept
{
    // A hair of tolerance: two hundred nominal frames summed must count as the whole quiet time.
    return quietMs >= stillAfterQuietMs - 1.0e-6 || state.reducedMode;
}

void TailLight::paintUnder (juce::Graphics& g)
{
    if (! state.reducedMode)
        paintLight (g, state.glowGain());

    if (state.hasVisiblePlot())
    {
        juce::Graphics::ScopedSaveState inside (g);
        g.reduceClipRegion (state.plot.toNearestInt());
        paintGrid (g);
    }

    if (state.meterReserve > 0 && state.plot.getHeight() >= 1.0f)
    {
        g.setColour (plexa::glass::line.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, 0.9f * state.frameAlpha)));
        g.fillRect ((float) truncated (state.plot.getRight()), state.plot.getY(), 1.0f, state.plot.getHeight());
    }
}

void TailLight::paintOver (juce::Graphics& g)
{
    if (! state.reducedMode)
        paintSilhouette (g, state.glowGain());

    paintAxisLabels (g);
}

juce::String TailLight::ratioLabel (float ratio)
{
    return juce::String (ratio, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + "x";
}

void TailLight::drawLightLayer (juce::Graphics& g, const LightFieldLightLayer& layer,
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

void TailLight::paintLight (juce::Graphics& g, float glowGain)
{
    if (! (state.plot.getWidth() >= 1.0f && state.plot.getHeight() >= 1.0f))
        return;

    // The light image stretched over the plot with bilinear interpolation (medium resampling
    // quality), made at the device's pixel scale by the display's own layer.
    const auto pixelScale = pixelScaleOf (g);
    const auto& image = history.getImage();
    const auto device = [pixelScale] (float logical) { return juce::jmax (1, juce::roundToInt (logical * pixelScale)); };

    plotLight.update (image, 0, image.getWidth(), history.getLitBounds(), history.getGeneration(),
                      device (state.plot.getWidth()), device (state.plot.getHeight()), juce::jmin (1.0f, 0.85f * glowGain), pixelScale);
    drawLightLayer (g, plotLight, onDevicePixel (state.plot.getPosition(), pixelScale), pixelScale);

    // The two right-most columns (110 and 111), stretched over the meter column.
    const juce::Rectangle<float> column (state.plot.getRight(), state.plot.getY(), (float) state.meterReserve, state.plot.getHeight());

    if (state.meterReserve > 0 && g.clipRegionIntersects (column.getSmallestIntegerContainer()))
    {
        columnLight.update (image, image.getWidth() - 2, 2, history.getLitBounds(), history.getGeneration(),
                            device (column.getWidth()), device (column.getHeight()), juce::jmin (1.0f, 0.48f * glowGain),
                            pixelScale);
        drawLightLayer (g, columnLight, onDevicePixel (column.getPosition(), pixelScale), pixelScale);
    }
}

float TailLight::pixelScaleOf (juce::Graphics& g)
{
    return juce::jlimit (1.0f, 3.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}

juce::Point<float> TailLight::onDevicePixel (juce::Point<float> local, float pixelScale) const
{
    // The display's top at 46 lands on 57.5 device pixels at 125 %.
    return plexa::glass::onDevicePixel (display, local, pixelScale);
}

juce::Rectangle<int> TailLight::ratioLabelBox (float ratio) const
{
    const auto s = state.scale();
    return { truncated (state.plot.getRight() - 40.0f * s - 2.0f), truncated (state.yOfRatio (ratio)) - 6, truncated (40.0f * s), 12 };
}

void TailLight::paintGrid (juce::Graphics& g)
{
    const auto s = state.scale();
    const auto px = state.plot.getX(), py = state.plot.getY(), pw = state.plot.getWidth(), ph = state.plot.getHeight();

    // The lines are a handful of rectangles, cheaper to fill than to copy from a plot-sized
    // cache that is transparent nearly everywhere; the picture is the same.
    if (ph - 10.0f > 0.0f)
    {
        for (const auto hz : gridHz)
        {
            const auto major = hz == 100.0f || hz == 1000.0f || hz == 10000.0f;
            g.setColour (major ? plexa::glass::line.withAlpha ((juce::uint8) 0x8c)
                               : plexa::glass::lineSoft.withAlpha ((juce::uint8) 0x80));
            g.fillRect ((float) truncated (state.xOfHz (hz)), py + 6.0f, 1.0f, ph - 10.0f);
        }
    }

    const auto lineWidth = pw - 40.0f * s - 12.0f;

    if (lineWidth > 0.0f)
    {
        for (const auto ratio : gridRatios)
        {
            g.setColour (plexa::glass::line.withAlpha (ratio == 1.0f ? 1.0f : 0.8f));
            g.fillRect (px + 6.0f, state.yOfRatio (ratio) - 0.5f, lineWidth, 1.0f);
        }
    }

    // The labels, drawn once per geometry and scale.
    auto area = ratioLabelBox (4.0f);
    for (const auto ratio : gridRatios)
        if (ratio > 0.26f)
            area = area.getUnion (ratioLabelBox (ratio));

    ratioLabels.update (area.expanded (2), pixelScaleOf (g), state.geometryVersion, [this] (juce::Graphics& cache) {
        cache.setColour (plexa::glass::textMid);
        cache.setFont (state.fonts.ratio);

        for (const auto ratio : gridRatios)
            if (ratio > 0.26f)
                cache.drawText (ratioLabel (ratio), ratioLabelBox (ratio), juce::Justification::centredRight, false);
    });
    ratioLabels.paint (g, onDevicePixel (ratioLabels.getArea().getPosition().toFloat(), pixelScaleOf (g)));
}

void TailLight::paintSilhouette (juce::Graphics& g, float glowGain)
{
    const auto& levels = analysis.displayedLevels();
    const auto px = state.plot.getX(), pw = state.plot.getWidth(), ph = state.plot.getHeight();
    const auto base = state.plot.getY() + ph - 1.0f;
    const auto n = (int) levels.size();

    silhouette.clear();
    silhouetteLine.clear();
    silhouette.startNewSubPath (px, base);

    for (int i = 0; i < n; ++i)
    {
        const auto level = juce::jlimit (0.0f, 1.0f, levels[(size_t) i]);
        const juce::Point<float> p (px + (float) i * pw / (float) (n - 1), base - std::pow (level, 1.35f) * 0.27f * ph);
        silhouette.lineTo (p);

        if (i == 0)
            silhouetteLine.startNewSubPath (p);
        else
            silhouetteLine.lineTo (p);
    }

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
    silhouetteFill.setColour (0, withAlphaClamped (state.lightKey, 0.42f * glowGain));
    silhouetteFill.setColour (1, withAlphaClamped (state.lightKey, 0.40f * glowGain));
    silhouetteFill.setColour (2, withAlphaClamped (state.glowFlag ? state.lightGlow : state.lightKey, 0.42f * glowGain));
    g.setGradientFill (silhouetteFill);
    g.fillPath (silhouette);

    const auto stroke = [&] (float width, juce::Colour colour) {
        g.setColour (colour);
        g.strokePath (silhouetteLine, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    };
    stroke (5.0f, withAlphaClamped (state.lightTint, 0.2f * glowGain));
    stroke (1.4f, withAlphaClamped (state.lightTint, 0.85f * glowGain));
    stroke (1.0f, withAlphaClamped (nimb::ui::lightenChannels (state.lightTint, 0.6060606f), 0.95f * glowGain));
}

void TailLight::drawOutlinedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                                   const juce::Font& font) const
{
    g.setFont (font);
    g.setColour (withAlphaClamped (plexa::glass::glassBg, 0.6f * state.frameAlpha));

    for (const auto offset : { juce::Point<int> (-1, 0), juce::Point<int> (1, 0), juce::Point<int> (0, -1),
                               juce::Point<int> (0, 1) })
        g.drawText (text, box + offset, juce::Justification::centred, false);

    g.setColour (plexa::glass::textMid.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, 0.9f * state.frameAlpha)));
    g.drawText (text, box, juce::Justification::centred, false);
}

std::array<juce::Rectangle<int>, 4> TailLight::axisLabelBoxes() const
{
    const auto s = state.scale();
    const auto box = [&] (float hz) {
        const auto x = state.xOfHz (hz);
        return juce::Rectangle<int> (truncated (x - 16.0f * s), truncated (state.plot.getBottom() - 18.0f * s),
                                     truncated (32.0f * s), truncated (12.0f * s));
    };

    return { box (100.0f), box (1000.0f), box (10000.0f),
             { truncated (state.plot.getRight() - 42.0f * s), truncated (state.yOfRatio (0.25) - 6.0f * s), truncated (40.0f * s),
               truncated (12.0f * s) } };
}

void TailLight::paintAxisLabels (juce::Graphics& g)
{
    const auto boxes = axisLabelBoxes();
    auto area = boxes[0];
    axisLabelParts.clear();

    for (const auto& box : boxes)
    {
        area = area.getUnion (box);
        axisLabelParts.addWithoutMerging (box.expanded (3));
    }

    // Drawn once per geometry, scale and fade: twenty outlined texts are the costliest part of a
    // frame in the renderer's allocations.
    const auto key = (juce::uint64) state.geometryVersion | ((juce::uint64) juce::roundToInt (state.frameAlpha * 100000.0f) << 32);

    axisLabels.update (area.expanded (3), pixelScaleOf (g), key, [this, boxes] (juce::Graphics& cache) {
        drawOutlinedText (cache, label100, boxes[0], state.fonts.axis);
        drawOutlinedText (cache, label1k, boxes[1], state.fonts.axis);
        drawOutlinedText (cache, label10k, boxes[2], state.fonts.axis);
        drawOutlinedText (cache, labelQuarter, boxes[3], state.fonts.ratio);
    });
    axisLabels.paint (g, onDevicePixel (axisLabels.getArea().getPosition().toFloat(), pixelScaleOf (g)), &axisLabelParts);
}
} // namespace nimb::ui
