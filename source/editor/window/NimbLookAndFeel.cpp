/*
 * A glass look with additions. A slider's child label is drawn brighter and larger while the
 * slider is dragged. Rotary knobs get a faint halo under the pointer. Knobs whose face is the
 * utility knob are drawn entirely here: cap sprite, track arc, value arc, pointer line and hover
 * ring. Everything else falls back to GlassLookAndFeel.
 */
#include "editor/window/NimbLookAndFeel.h"

#include "glass/BrandFont.h"
#include "glass/FocusRing.h"
#include "glass/Palette.h"

#include <cmath>

namespace nimb::ui
{
namespace
{
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

juce::Path arc (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path path;
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return path;
}

juce::PathStrokeType mitredStroke (float width)
{
    // Mitred joins and butt caps make the arcs end exactly at their angles, with no rounded
    // overhang.
    return { width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}

bool isDragged (const juce::Slider& slider)
{
    // The true argument counts a mouse button held on any child of the slider, such as its value
    // label.
    return slider.getThumbBeingDragged() >= 0 || slider.isMouseButtonDown (true);
}
} // namespace

bool NimbLookAndFeel::isPointerEngaged (const juce::Slider& slider) const
{
    return slider.isMouseOverOrDragging (true) || isDragged (slider);
}

void NimbLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Only a label whose parent is a slider can take the dragging style; dynamic_cast gives null
    // for any other label.
    auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent());

    if (slider != nullptr && label.isEnabled() && ! label.isBeingEdited() && isDragged (*slider))
    {
        g.setColour (plexa::glass::textHi.brighter (0.6f));
        g.setFont (plexa::brandFont (13.5f, true));
        g.drawFittedText (label.getText(), label.getLocalBounds(), label.getJustificationType(), 1);
        return;
    }

    GlassLookAndFeel::drawLabel (g, label);
}

void NimbLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float startAngle, float endAngle, juce::Slider& slider)
{
    if (plexa::glass::SliderFace::of (slider).knob == plexa::glass::SliderFace::Knob::utility)
    {
        drawUtilityKnob (g, { (float) x + 2.0f, (float) y + 2.0f, juce::jmax ((float) width - 4.0f, 0.0f),
                              juce::jmax ((float) height - 4.0f, 0.0f) },
                         sliderPos, startAngle, endAngle, slider);
        return;
    }

    if (slider.isEnabled() && isPointerEngaged (slider))
    {
        // A halo inset 6 px, 5 px smaller than the inner square and stroked 6.3 px wide at 0x0a
        // alpha; a 60 px knob gets a 43 px ring.
        const auto area = juce::Rectangle<float> ((float) x + 6.0f, (float) y + 6.0f, (float) width - 12.0f, (float) height - 12.0f);
        const auto diameter = juce::jmin (area.getWidth(), area.getHeight()) - 5.0f;

        if (diameter > 0.0f)
        {
            g.setColour (getAccent().withAlpha ((juce::uint8) 0x0a));
            g.drawEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (area.getCentre()), 6.3f);
        }
    }

    // The base knob is drawn after the halo, so it lies on top of it.
    GlassLookAndFeel::drawRotarySlider (g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
}

void NimbLookAndFeel::drawUtilityKnob (juce::Graphics& g, juce::Rectangle<float> area, float sliderPos,
                                       float startAngle, float endAngle, juce::Slider& slider)
{
    const juce::Graphics::ScopedSaveState saved (g);

    // A disabled knob is drawn into one transparency layer at disabledOpacity, closed at the end;
    // the saved state is restored when the function returns.
    if (! slider.isEnabled())
        g.beginTransparencyLayer (disabledOpacity);

    const auto d = juce::jmin (area.getWidth(), area.getHeight());
    const auto centre = area.getCentre();
    // The cap is 72 % of the smaller side and never under 16 px: a 40 px area gives round(28.8) =
    // 29.
    const auto capSize = juce::jmax (juce::roundToInt (0.72f * d), 16);
    drawCapSprite (g, capSize, centre);

    // One pixel inside half the side, so the 1.3 px track stays within the area.
    const auto radius = d / 2.0f - 1.0f;
    const auto valueAngle = startAngle + sliderPos * (endAngle - startAngle);
    const auto accent = getAccent();

    if (radius > 0.0f)
    {
        g.setColour (plexa::glass::line);
        g.strokePath (arc (centre, radius, startAngle, endAngle), mitredStroke (1.3f));

        // The value arc is skipped below 0.4 % of travel, where it would be almost zero length.
        if (sliderPos > 0.004f)
        {
            const auto valueArc = arc (centre, radius, startAngle, valueAngle);
            // A wide translucent stroke (0x29 alpha) under a thin solid one gives the value arc
            // its glow.
            g.setColour (accent.withAlpha ((juce::uint8) 0x29));
            g.strokePath (valueArc, mitredStroke (4.0f));
            g.setColour (accent);
            g.strokePath (valueArc, mitredStroke (1.8f));
        }
    }

    const auto halfCap = (float) capSize / 2.0f;
    g.setColour (plexa::glass::textHi);
    // The pointer runs from 45 % to 84 % of the cap's radius along the value angle, so it stays on
    // the cap.
    g.drawLine ({ onCircle (centre, 0.45f * halfCap, valueAngle), onCircle (centre, 0.84f * halfCap, valueAngle) }, 1.5f);

    if (isPointerEngaged (slider))
    {
        const auto focused = plexa::glass::showsFocusRing (slider);
        // The hover ring is brighter when the slider shows a keyboard focus ring.
        g.setColour (plexa::glass::textHi.withAlpha ((juce::uint8) (focused ? 0xa6 : 0x40)));
        g.drawEllipse (juce::Rectangle<float> (d + 1.0f, d + 1.0f).withCentre (centre), 1.0f);
    }

    if (! slider.isEnabled())
        g.endTransparencyLayer();
}
} // namespace nimb::ui
