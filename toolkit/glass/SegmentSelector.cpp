#include "SegmentSelector.h"

#include "BrandFont.h"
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
    : labels (segmentLabels), vertical (isVertical), title (captionTitle)
{
    setTitle (title.isEmpty() ? juce::String ("Selector") : title);

    if (! labels.isEmpty())
        setDescription (labels.joinIntoString (", "));

    setWantsKeyboardFocus (true);

    attachment = std::make_unique<juce::ParameterAttachment> (parameter, [this] (float value) { parameterValueChanged (value); });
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

    if (title.isNotEmpty())
        area.removeFromTop (juce::jmin (area.getHeight(), captionHeight + captionGap));

    return area;
}

int SegmentSelector::segmentAt (juce::Point<float> position) const
{
    const auto area = getSegmentArea();

    if (! area.contains (position))
        return -1;

    const auto n = (float) getNumSegments();
    const auto fraction = vertical ? (position.y - area.getY()) / area.getHeight()
                                   : (position.x - area.getX()) / area.getWidth();
    return clampIndex ((int) (n * fraction));
}

void SegmentSelector::mouseMove (const juce::MouseEvent& event)
{
    const auto under = segmentAt (event.position);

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

bool SegmentSelector::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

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
    if (const auto index = clampIndex (selected + step); index != selected)
        sendIndex (index);

    return true;
}

void SegmentSelector::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheelDetails)
{
    const auto steps = wheel.step (wheelDetails, juce::Time::getCurrentTime());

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
    g.drawRoundedRectangle (0.5f, top + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (trackH - 1.0f, 0.0f), corner, 1.0f);

    if (hasKeyboardFocus (false))
    {
        g.setColour (light.withAlpha ((juce::uint8) 0xa6));
        g.drawRoundedRectangle (-1.4f, top - 1.4f, juce::jmax (w + 2.8f, 0.0f), juce::jmax (trackH + 2.8f, 0.0f),
                                corner + 1.4f, 1.2f);
    }

    const auto n = getNumSegments();
    const auto segment = (vertical ? trackH : w) / (float) n;
    const auto pill = vertical ? juce::Rectangle<float> (2.5f, top + highlightPos * segment + 2.5f,
                                                         juce::jmax (w - 5.0f, 0.0f), juce::jmax (segment - 5.0f, 0.0f))
                               : juce::Rectangle<float> (highlightPos * segment + 2.5f, top + 2.5f,
                                                         juce::jmax (segment - 5.0f, 0.0f), juce::jmax (trackH - 5.0f, 0.0f));
    drawWetPill (g, pill, light, lightHi, pill.getHeight() / 2.0f, false);

    // The selected label goes dark at once, even while the pill is still sliding toward it.
    g.setFont (brandFont (10.5f, true).withExtraKerningFactor (0.08f));

    for (int i = 0; i < labels.size(); ++i)
    {
        const auto cell = vertical ? juce::Rectangle<float> (0.0f, top + (float) i * segment, w, segment)
                                   : juce::Rectangle<float> ((float) i * segment, top, segment, trackH);
        g.setColour (i == selected ? textOnLight : (i == hovered ? textHi : textDim));
        g.drawText (labels[i], cell, juce::Justification::centred, true);
    }
}
} // namespace plexa::glass
