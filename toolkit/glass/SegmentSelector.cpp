/*
 * A segmented choice control bound to an audio parameter. User input from a click, an arrow key or
 * the wheel is turned into a segment index and sent to the host through the attachment. The
 * selection itself changes only when the attachment's callback reports the parameter's new value,
 * which then triggers a repaint. Painting and hit-testing both use getSegmentBounds, so the cells
 * that are drawn and the cells that are clicked always match. highlightPos is advanced by the
 * owner, and paint slides the pill between cells according to its fractional part.
 */
#include "SegmentSelector.h"

#include "BrandFont.h"
#include "FocusRing.h"
#include "GlassSurfaces.h"
#include "Palette.h"

#include <cmath>

namespace plexa::glass
{
namespace
{
constexpr float captionHeight = 15.0f;
constexpr float captionGap = 2.0f;
} // namespace

SegmentSelector::SegmentSelector (juce::RangedAudioParameter& parameter, const juce::StringArray& segmentLabels,
                                  bool isVertical, const juce::String& captionTitle)
    : labels (segmentLabels), vertical (isVertical), title (captionTitle),
      labelFont (brandFont (10.5f, true).withExtraKerningFactor (0.08f))
{
    // Falls back to a generic title when no caption is given.
    setTitle (title.isEmpty() ? juce::String ("Selector") : title);

    if (! labels.isEmpty())
        setDescription (labels.joinIntoString (", "));

    setWantsKeyboardFocus (true);

    attachment = std::make_unique<juce::ParameterAttachment> (parameter, [this] (float value) { parameterValueChanged (value); });
    // sendInitialUpdate sets selected from the parameter's current value. highlightPos is assigned
    // only after that, so the pill starts under the selection instead of sliding there from
    // segment 0.
    attachment->sendInitialUpdate();
    highlightPos = (float) selected;
}

SegmentSelector::~SegmentSelector() = default;

void SegmentSelector::setLights (juce::Colour newLight, juce::Colour newLightHi)
{
    light = newLight;
    lightHi = newLightHi;
}

void SegmentSelector::parameterValueChanged (float value)
{
    // The value is rounded to the nearest segment and clamped. With three labels, 2.6 rounds to 3
    // and is clamped to 2.
    selected = clampIndex ((int) std::round (value));
    repaint();
}

void SegmentSelector::sendIndex (int index)
{
    attachment->setValueAsCompleteGesture ((float) index);
}

juce::Rectangle<float> SegmentSelector::getSegmentArea() const
{
    auto area = getLocalBounds().toFloat();

    // The caption strip is capped at the component's height, so a very short selector gets an
    // empty segment area rather than a negative one.
    if (title.isNotEmpty())
        area.removeFromTop (juce::jmin (area.getHeight(), captionHeight + captionGap));

    return area;
}

juce::Rectangle<float> SegmentSelector::getSegmentBounds (int index) const
{
    const auto area = getSegmentArea();
    const auto n = getNumSegments();
    index = clampIndex (index);

    if (vertical)
    {
        // Stacked segments always split the height equally, whatever their labels.
        const auto segment = area.getHeight() / (float) n;
        return { area.getX(), area.getY() + (float) index * segment, area.getWidth(), segment };
    }

    auto textWidth = 0.0f;
    for (const auto& label : labels)
        textWidth += labelFont.getStringWidthFloat (label);

    // For example, width 300 with labels 40, 60 and 50 wide leaves 150 spare, so share is 50. The
    // cells are then 90, 110 and 100 wide, starting at 0, 90 and 200.
    const auto share = (area.getWidth() - textWidth) / (float) n;

    // labels.size() differs from n only when there are no labels, because n is at least 1. In that
    // case, or when the labels do not fit, every cell gets an equal width.
    if (labels.size() != n || share <= 0.0f)
    {
        const auto segment = area.getWidth() / (float) n;
        return { area.getX() + (float) index * segment, area.getY(), segment, area.getHeight() };
    }

    auto x = area.getX();
    for (int i = 0; i < index; ++i)
        x += labelFont.getStringWidthFloat (labels[i]) + share;

    return { x, area.getY(), labelFont.getStringWidthFloat (labels[index]) + share, area.getHeight() };
}

int SegmentSelector::segmentAt (juce::Point<float> position) const
{
    if (! getSegmentArea().contains (position))
        return -1;

    // Each boundary is checked in order, and anything past the last boundary belongs to the last
    // segment, so every point inside the area maps to some segment.
    for (int i = 0; i < getNumSegments() - 1; ++i)
        if (vertical ? position.y < getSegmentBounds (i).getBottom() : position.x < getSegmentBounds (i).getRight())
            return i;

    return getNumSegments() - 1;
}

void SegmentSelector::mouseMove (const juce::MouseEvent& event)
{
    const auto under = segmentAt (event.position);

    // Repaints only when the hovered segment actually changes, not on every mouse move.
    if (under != hovered)
    {
        hovered = under;
        repaint();
    }
}

void SegmentSelector::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void SegmentSelector::mouseDown (const juce::MouseEvent& event)
{
    // No check against the selection here: the attachment itself drops a value that does not change.
    if (const auto index = segmentAt (event.position); index >= 0)
        sendIndex (index);
}

// Focus a click gave marks nothing: the ring shows once a key acts on the selector, or by Tab.
void SegmentSelector::focusGained (FocusChangeType cause)
{
    setFocusFromPointer (*this, cause == focusChangedByMouseClick);
    repaint();   // the ring comes and goes with the focus, also when how it came is unchanged
}

void SegmentSelector::focusLost (FocusChangeType)
{
    repaint();
}

bool SegmentSelector::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    // Returning false for modified arrows lets another handler or the host use those combinations.
    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
        return false;

    int step = 0;
    if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::leftKey))
        step = -1;
    else if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::rightKey))
        step = 1;
    else
        return false;

    // Arrows are consumed even at either end, so they never fall through to the host.
    setFocusFromPointer (*this, false);

    // At either end the clamped index equals the current selection, so nothing is sent.
    if (const auto index = clampIndex (selected + step); index != selected)
        sendIndex (index);

    return true;
}

void SegmentSelector::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheelDetails)
{
    const auto steps = wheel.step (wheelDetails, juce::Time::getCurrentTime());

    // A wheel event that does not add up to a whole step changes nothing.
    if (steps == 0)
        return;

    // Scrolling up (or left) moves toward the first segment.
    if (const auto index = clampIndex (selected - steps); index != selected)
        sendIndex (index);
}

void SegmentSelector::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto track = getSegmentArea();
    const auto top = track.getY();
    const auto trackH = track.getHeight();

    if (title.isNotEmpty())
    {
        g.setColour (textDim);
        g.setFont (brandFont (9.5f, true).withExtraKerningFactor (0.12f));
        g.drawText (title, juce::Rectangle<float> (0.0f, 0.0f, w, juce::jmin (h, captionHeight)),
                    juce::Justification::centred, true);
    }

    // Side by side, the track is a capsule. Stacked, it uses a fixed corner of 10, because half of
    // a tall track would round it excessively.
    const auto corner = vertical ? 10.0f : trackH / 2.0f;

    g.setColour (chip);
    g.fillRoundedRectangle (track, corner);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path outline;
        outline.addRoundedRectangle (track, corner);
        g.reduceClipRegion (outline);

        // An inner shadow along the top and a faint light catch along the bottom: a slot in glass.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x47000000), 0.0f, top,
                                                 juce::Colour (0x00000000), 0.0f, top + 0.4f * trackH, false));
        g.fillRect (track.withHeight (0.4f * trackH));
        g.setColour (juce::Colour (0x0bffffff));
        g.fillRect (juce::Rectangle<float> (2.0f, track.getBottom() - 1.2f, w - 4.0f, 1.0f));
    }

    g.setColour (line.withAlpha ((juce::uint8) 0xe6));
    // The outline is inset by half a unit, so the 1-unit stroke lands fully inside the track.
    g.drawRoundedRectangle (0.5f, top + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (trackH - 1.0f, 0.0f), corner, 1.0f);

    if (showsFocusRing (*this))
    {
        g.setColour (light.withAlpha ((juce::uint8) 0xa6));
        // The focus ring sits 1.4 outside the track on every side.
        g.drawRoundedRectangle (-1.4f, top - 1.4f, juce::jmax (w + 2.8f, 0.0f), juce::jmax (trackH + 2.8f, 0.0f),
                                corner + 1.4f, 1.2f);
    }

    // The sliding pill blends the two cells it is between.
    const auto from = (int) std::floor (highlightPos);
    // For example, highlightPos 1.25 gives from = 1 and blend = 0.25, so the pill lies a quarter
    // of the way from cell 1 to cell 2. getSegmentBounds clamps from + 1, so b is still valid at
    // the last segment, where a is used instead.
    const auto blend = highlightPos - (float) from;
    const auto a = getSegmentBounds (from), b = getSegmentBounds (from + 1);
    const auto cellUnder = blend > 0.0f && from + 1 < getNumSegments()
                               ? juce::Rectangle<float> (a.getX() + blend * (b.getX() - a.getX()), a.getY() + blend * (b.getY() - a.getY()),
                                                         a.getWidth() + blend * (b.getWidth() - a.getWidth()),
                                                         a.getHeight() + blend * (b.getHeight() - a.getHeight()))
                               : a;
    // The pill is inset 2.5 from its cell, and its corner is half its height, which makes it a
    // capsule.
    const auto pill = cellUnder.reduced (2.5f);
    drawWetPill (g, pill, light, lightHi, pill.getHeight() / 2.0f, false);

    // The selected label goes dark at once, even while the pill is still sliding toward it.
    g.setFont (labelFont);

    for (int i = 0; i < labels.size(); ++i)
    {
        const auto cell = getSegmentBounds (i);
        // The selected segment takes precedence over the hovered one, so hovering over the
        // selection keeps its dark text.
        g.setColour (i == selected ? textOnLight : (i == hovered ? textHi : textDim));
        g.drawText (labels[i], cell, juce::Justification::centred, true);
    }
}
} // namespace plexa::glass
