/*
 * Draws the raised card and the sunken text-field well of the glass look from fills, clipped
 * overlays and a one-pixel rim. Both functions share outlineOf and draw nothing for an empty area.
 */
#include "GlassCard.h"

#include "Palette.h"

namespace plexa::glass
{
namespace
{
juce::Colour alpha (juce::Colour colour, int alpha8) { return colour.withAlpha ((juce::uint8) alpha8); }

juce::Path outlineOf (juce::Rectangle<float> area, float corner)
{
    juce::Path outline;

    // A corner of 0 or less gives a square outline.
    if (corner > 0.0f)
        outline.addRoundedRectangle (area, corner);
    else
        outline.addRectangle (area);

    return outline;
}
} // namespace

void drawGlassCard (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    if (area.isEmpty())
        return;

    const auto outline = outlineOf (area, corner);

    // Only rounded cards cast the shadow, 8 px down with 22 px of blur.
    if (corner > 0.0f)
        juce::DropShadow (alpha (juce::Colours::black, 0x80), 22, { 0, 8 }).drawForPath (g, outline);

    g.setGradientFill ({ bar.brighter (0.05f), area.getCentreX(), area.getY(),
                         glassBg, area.getCentreX(), area.getBottom(), false });
    g.fillPath (outline);

    {
        // The sheen is clipped to the outline so it cannot spill past rounded corners; leaving the
        // scope restores the clip.
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (outline);
        g.setColour (alpha (textHi, 0x0e));
        g.fillRect (area.getX() + 6.0f, area.getY() + 0.8f, juce::jmax (area.getWidth() - 12.0f, 0.0f), 1.0f);
    }

    g.setColour (line);
    // Inset by half a pixel so the 1 px stroke stays inside area, with the corner shrunk to match.
    g.strokePath (outlineOf (area.reduced (0.5f), juce::jmax (corner - 0.5f, 0.0f)), juce::PathStrokeType (1.0f));
}

void drawGlassWell (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool focused, juce::Colour focusColour)
{
    if (area.isEmpty())
        return;

    g.setColour (meterTrack);
    g.fillRoundedRectangle (area, corner);

    {
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (outlineOf (area, corner));
        // A 5 px fade from translucent black at the top edge makes the inner shadow.
        g.setGradientFill ({ alpha (juce::Colours::black, 0x59), 0.0f, area.getY(),
                             alpha (juce::Colours::black, 0x00), 0.0f, area.getY() + 5.0f, false });
        g.fillRect (area.withHeight (5.0f));
    }

    g.setColour (focused ? alpha (focusColour, 0xa6) : line);
    g.drawRoundedRectangle (area.reduced (0.5f), juce::jmax (corner - 0.5f, 0.0f), focused ? 1.2f : 1.0f);
}
} // namespace plexa::glass
