/*
 * Paints glass-style control surfaces and a large numeric readout with JUCE graphics calls. Each
 * surface is drawn in layers in a fixed order: a drop shadow only when not pressed, then a
 * gradient body, then overlays clipped to the rounded shape, then a rim inset from the edge. The
 * local helpers clamp widths, heights and corners at zero, so insets taken from very small areas
 * never produce negative sizes. The readout centres the value and its unit as one group and draws
 * both on a shared, pixel-snapped baseline.
 */
#include "GlassSurfaces.h"

#include "BrandFont.h"
#include "GradientStops.h"
#include "Palette.h"

namespace plexa::glass
{
namespace
{
const juce::Colour black { 0xff000000 };
const juce::Colour white { 0xffffffff };

juce::Colour alpha (juce::Colour colour, int alpha8) { return colour.withAlpha ((juce::uint8) alpha8); }

// Used as a clip path so that the rectangular sheen and shade fills below stay inside the rounded
// body.
juce::Path roundedOutline (juce::Rectangle<float> area, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (area, nonNegative (corner));
    return path;
}

void fillRounded (juce::Graphics& g, float x, float y, float w, float h, float corner)
{
    g.fillRoundedRectangle (x, y, nonNegative (w), nonNegative (h), nonNegative (corner));
}

void outlineRounded (juce::Graphics& g, float x, float y, float w, float h, float corner, float lineWidth)
{
    g.drawRoundedRectangle (x, y, nonNegative (w), nonNegative (h), nonNegative (corner), lineWidth);
}
} // namespace

void drawWetPill (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, juce::Colour colourHi,
                  float corner, bool pressed)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The corner is capped at half the height, so an oversized corner gives a capsule: with h = 20
    // and corner = 30, r = 10.
    const auto r = juce::jmin (h / 2.0f, corner);

    if (! pressed)
    {
        g.setColour (alpha (black, 0x38));
        fillRounded (g, x, y + 1.1f, w, h, r);
    }

    g.setColour (alpha (colour, 0x38));
    // A translucent halo in the body colour extends 1.8 beyond every edge, and its corner grows by
    // the same amount so it stays concentric with the body.
    fillRounded (g, x - 1.8f, y - 1.8f, w + 3.6f, h + 3.6f, r + 1.8f);

    const auto top = pressed ? colourHi.darker (0.08f) : colourHi.brighter (0.18f);
    const auto bottom = colour.darker (pressed ? 0.25f : 0.15f);
    g.setGradientFill (verticalGradient (y, y + h, { { 0.0, top }, { 1.0, bottom } }));
    fillRounded (g, x, y, w, h, r);

    {
        // Restoring the saved state when this block ends removes the clip, so the rim drawn
        // afterwards is not cut by it.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (roundedOutline (area, r));

        g.setGradientFill (verticalGradient (y, y + 0.55f * h, { { 0.0, alpha (white, pressed ? 0x2e : 0x6b) },
                                                                  { 0.38, alpha (white, pressed ? 0x1a : 0x38) },
                                                                  { 1.0, alpha (white, 0x00) } }));
        g.fillRect (juce::Rectangle<float> (x, y, w, 0.55f * h));

        g.setGradientFill (verticalGradient (y + 0.76f * h, y + h, { { 0.0, alpha (white, 0x00) },
                                                                      { 1.0, alpha (white, 0x2e) } }));
        g.fillRect (juce::Rectangle<float> (x, y + 0.76f * h, w, 0.24f * h));

        g.setColour (alpha (colour.darker (0.55f), 0x73));
        // A thin dark band along the bottom edge, taken from a darkened body colour.
        g.fillRect (juce::Rectangle<float> (x, y + h - 1.4f, w, 1.4f));

        if (pressed)
        {
            const auto shade = colour.darker (0.62f);
            g.setGradientFill (verticalGradient (y, y + 0.48f * h, { { 0.0, alpha (shade, 0x6b) },
                                                                      { 0.45, alpha (shade, 0x29) },
                                                                      { 1.0, alpha (shade, 0x00) } }));
            g.fillRect (juce::Rectangle<float> (x, y, w, 0.48f * h));
        }
    }

    g.setColour (alpha (colourHi.brighter (0.35f), pressed ? 0x4c : 0x99));
    // The rim is inset by 0.9 on every side and its radius shrinks by the same amount, so it
    // follows the body's curve. When r is below 0.9 the helper clamps the radius to 0.
    outlineRounded (g, x + 0.9f, y + 0.9f, w - 1.8f, h - 1.8f, r - 0.9f, 1.1f);
}

void drawGlassChip (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool highlighted, bool pressed)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto r = juce::jmin (h / 2.0f, corner);

    if (! pressed)
    {
        g.setColour (alpha (black, 0x42));
        fillRounded (g, x, y + 1.1f, w, h, r);
        g.setColour (alpha (black, 0x1a));
        // A second, wider and fainter shadow sits 0.6 beyond each side and a little lower than the
        // first, which softens the shadow's edge.
        fillRounded (g, x - 0.6f, y + 1.4f, w + 1.2f, h + 1.2f, r + 0.6f);
    }

    // Pressed wins over highlighted, so a chip that is both is drawn with the darker pressed top.
    const auto top = pressed ? chip.darker (0.1f) : (highlighted ? chipHi.brighter (0.07f) : chipHi);
    const auto bottom = pressed ? chip.darker (0.02f) : chip.darker (0.1f);
    g.setGradientFill (verticalGradient (y, y + h, { { 0.0, top }, { 1.0, bottom } }));
    fillRounded (g, x, y, w, h, r);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (roundedOutline (area, r));

        if (pressed)
        {
            g.setGradientFill (verticalGradient (y, y + 0.45f * h, { { 0.0, alpha (black, 0x4c) },
                                                                      { 0.45, alpha (black, 0x1f) },
                                                                      { 1.0, alpha (black, 0x00) } }));
            g.fillRect (juce::Rectangle<float> (x, y, w, 0.45f * h));
            g.setColour (alpha (white, 0x0d));
            g.fillRect (juce::Rectangle<float> (x, y + h - 1.2f, w, 1.2f));
        }
        else
        {
            g.setColour (alpha (white, highlighted ? 0x29 : 0x1c));
            // A one-unit highlight line sits just inside the top edge and is inset 1 from each
            // side. nonNegative keeps its width at zero or above for chips narrower than 2.
            g.fillRect (juce::Rectangle<float> (x + 1.0f, y + 0.8f, nonNegative (w - 2.0f), 1.0f));
            g.setGradientFill (verticalGradient (y, y + 0.38f * h, { { 0.0, alpha (white, highlighted ? 0x12 : 0x0d) },
                                                                      { 1.0, alpha (white, 0x00) } }));
            g.fillRect (juce::Rectangle<float> (x, y, w, 0.38f * h));
        }
    }

    // line here is the glass palette's line, because unqualified lookup inside plexa::glass finds
    // it before plexa::colours::line.
    g.setColour (alpha (line, 0xf2));
    outlineRounded (g, x + 0.4f, y + 0.4f, w - 0.8f, h - 0.8f, r - 0.4f, 1.0f);
}

void drawHeroReadout (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& value,
                      const juce::String& unit, juce::Colour colour, float scale)
{
    // The scale is floored at 0.05, so a zero or negative scale still gives positive font sizes.
    const auto s = juce::jmax (scale, 0.05f);
    const auto valueFont = brandFont (52.0f * s, false);
    // Shrinking the scale never takes the unit text below minimumTextHeight. At scale 0.5 the
    // value is 26 high and the unit is max(minimumTextHeight, 6).
    const auto unitFont = brandFont (juce::jmax (minimumTextHeight, 12.0f * s), true).withExtraKerningFactor (0.1f);

    const auto hasUnit = unit.isNotEmpty();
    // Without a unit, both the gap and the unit width are 0, so the value alone is centred. For
    // example, area x 0 and width 200 with value 120, gap 5 and unit 31 give x = (200 - 156) / 2 =
    // 22.
    const auto gap = hasUnit ? 5.0f * s : 0.0f;
    const auto valueWidth = valueFont.getStringWidthFloat (value);
    const auto unitWidth = hasUnit ? unitFont.getStringWidthFloat (unit) : 0.0f;

    // Centring the value's glyph box (ascent above, descent below) rather than its line box
    // keeps big numerals optically centred.
    const auto x = (float) juce::roundToInt (area.getX() + (area.getWidth() - (valueWidth + gap + unitWidth)) / 2.0f);
    // The baseline is centreY + (ascent - descent) / 2. With centre 100, ascent 40 and descent 10
    // this gives a baseline of 115, so the glyph box spans 75 to 125. Both coordinates are rounded
    // to whole pixels.
    const auto baseline = (float) juce::roundToInt (area.getCentreY()
                                                    + (valueFont.getAscent() - valueFont.getDescent()) / 2.0f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (valueFont, value, x, baseline);
    g.setColour (colour);
    glyphs.draw (g);

    if (hasUnit)
    {
        juce::GlyphArrangement unitGlyphs;
        unitGlyphs.addLineOfText (unitFont, unit, x + valueWidth + gap, baseline);
        // The unit takes on the readout colour's alpha, so fading the readout fades its unit with
        // it.
        g.setColour (textMid.withMultipliedAlpha (colour.getFloatAlpha()));
        unitGlyphs.draw (g);
    }
}
} // namespace plexa::glass
