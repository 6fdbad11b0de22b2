/*
 * Lays out the panel's parts for a UI scale and paints its rounded, shadowed body into an image at
 * the display's pixel density. paint() reuses that image until the size or density changes. When
 * the image is stale, paint() calls renderBody(), then draws the image scaled back to logical
 * pixels and runs the overlay callback over it. layoutFor() is static and touches no cached state.
 */
#include "editor/controls/BarPanel.h"

#include "glass/Palette.h"

#include <cmath>

namespace nimb::ui
{
BarPanel::~BarPanel() = default;

BarPanel::Layout BarPanel::layoutFor (juce::Rectangle<int> panelBounds, float s)
{
    // R scales a design-pixel value and rounds it: at scale 1.5, R (12) is 18.
    const auto R = [s] (double v) { return juce::roundToInt (v * s); };
    const auto pw = juce::jmax (0, panelBounds.getWidth() - 2 * R (12));
    const auto ph = juce::jmax (0, panelBounds.getHeight() - 2 * R (8));
    const auto rowHeight = juce::jmin (ph, R (25));

    Layout layout;
    // The card takes the right half of the padded width, the smaller half when the width is odd.
    // The left part keeps a gap of up to R (10) from it.
    const auto cardWidth = pw / 2;
    layout.card = { R (12) + pw - cardWidth, R (8), cardWidth, ph };

    const auto leftWidth = pw - cardWidth - juce::jmin (pw - cardWidth, R (10));
    layout.readout = { R (12), R (8), leftWidth, rowHeight };
    // The sync box sits on the readout's row at a fixed offset, whatever the left width.
    layout.syncBox = { R (12) + R (108), R (8), R (120), rowHeight };

    // Knobs start a gap of up to R (5) below the row and fill the rest of the padded height. The
    // jmax keeps that height at zero on a panel too short for them.
    const auto knobTop = R (8) + rowHeight + juce::jmin (ph - rowHeight, R (5));
    const auto knobHeight = juce::jmax (0, R (8) + ph - knobTop);
    auto x = R (12);
    auto remaining = leftWidth;

    // A quarter, then a third of the rest, then half of it, then the rest: the columns differ by
    // at most a pixel however the width divides.
    for (int i = 0; i < 4; ++i)
    {
        // For a left width of 101: 101/4 = 25, then 76/3 = 25, then 51/2 = 25, then 26.
        const auto column = remaining / (4 - i);
        // The inset is capped at half the column, so a narrow column gives a zero-width knob
        // rather than a negative one.
        const auto inset = juce::jmin (R (3), column / 2);
        layout.heroKnobs[(size_t) i] = { x + inset, knobTop, juce::jmax (0, column - 2 * inset), knobHeight };
        x += column;
        remaining -= column;
    }

    return layout;
}

void BarPanel::renderBody (float s)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    cachedScale = s;
    // The image is in physical pixels and at least 1×1, so an empty component still gets a valid
    // image. The last argument clears it to transparent.
    cachedBody = juce::Image (juce::Image::ARGB, juce::jmax ((int) std::ceil (w * s), 1), juce::jmax ((int) std::ceil (h * s), 1), true);

    juce::Graphics g (cachedBody);
    g.addTransform (juce::AffineTransform::scale (s));

    // The half-pixel inset keeps the 1-pixel outline stroke inside the component's bounds.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));
    juce::Path body;
    body.addRoundedRectangle (r, 16.0f);

    // The shadow is drawn before the fill, so the body covers the shadow's inner part.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x73), 18, { 0, 6 }).drawForPath (g, body);
    g.setColour (plexa::glass::bar);
    g.fillPath (body);

    {
        // Clipped to the body so the two highlight lines and the bottom dark line stop at the
        // rounded corners.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (body);
        const auto x0 = r.getX() + 11.2f;
        const auto x1 = r.getRight() - 11.2f;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
        g.drawLine (x0, 1.8f, x1, 1.8f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x08));
        g.drawLine (x0, 2.8f, x1, 2.8f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2e));
        g.drawLine (x0, r.getBottom() - 1.5f, x1, r.getBottom() - 1.5f, 1.0f);
    }

    g.setColour (plexa::glass::line.withAlpha ((juce::uint8) 0xe6));
    g.strokePath (body, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void BarPanel::paint (juce::Graphics& g)
{
    // The density is clamped to 1–3, so the cached image is never more than three times the
    // logical size per side.
    const auto s = juce::jlimit (1.0f, 3.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto wantedWidth = (int) std::ceil ((float) getWidth() * s);
    const auto wantedHeight = (int) std::ceil ((float) getHeight() * s);

    // Re-render when there is no image, the density changed or the component was resized. Sizes
    // are compared with the same minimum of 1 that renderBody applies, or a zero-sized panel would
    // re-render on every paint.
    if (cachedBody.isNull() || s != cachedScale
        || cachedBody.getWidth() != juce::jmax (wantedWidth, 1) || cachedBody.getHeight() != juce::jmax (wantedHeight, 1))
        renderBody (s);

    // Scaling by 1/s lands the physical-pixel image exactly on the logical bounds.
    g.drawImageTransformed (cachedBody, juce::AffineTransform::scale (1.0f / s));

    // The callback is copied before the call, so it stays alive even if the overlay reassigns
    // paintOverlay.
    if (auto overlay = paintOverlay)
        overlay (g);
}
} // namespace nimb::ui
