/*
 * Shows the once-only update-check card. The constructor starts a timer only while checks are on
 * and the note has not yet been said. The timer waits until the parent window shows, then records
 * in the settings that the note was said and reveals the card. placeIn sizes the card for the UI
 * scale and calls resized, which splits it into title, words and cross areas and lays out the
 * wrapped words once, so paint only draws what is cached.
 */
#include "editor/window/UpdateCheckNote.h"

#include "glass/BrandFont.h"
#include "glass/GlassSurfaces.h"
#include "glass/Palette.h"

namespace nimb::ui
{
namespace
{
// How often the timer looks for a showing parent window while the note waits to be said.
constexpr int watchIntervalMs = 333;
// The card's size and its offset below the top of the plot, in unscaled pixels.
constexpr float cardWidth = 470.0f, cardHeight = 64.0f, cardTop = 50.0f;
} // namespace

UpdateCheckNote::UpdateCheckNote (kalder::updates::Checker& updateChecker) : checker (updateChecker)
{
    setName ("UPDATE CHECK");
    setTitle ("Update check");
    setDescription (text());

    // Nothing to say where it was said before or where checks are off already.
    if (checker.isEnabled() && ! settings.getBool (saidKey, false))
        startTimer (watchIntervalMs);
}

const juce::String& UpdateCheckNote::text()
{
    static const juce::String words ("Once a day, Nimb Reverb asks kalder.audio whether a newer version exists. "
                                     "To stop it, untick \"Check for updates\" in the options menu, "
                                     "or set KALDER_NO_UPDATE_CHECK in the environment.");
    return words;
}

// Said when an editor first shows, not when one is made: hosts make editors they never show.
void UpdateCheckNote::timerCallback()
{
    const auto* window = getParentComponent();

    if (window == nullptr || ! window->isShowing())
        return;

    // The timer stops at the first showing window, whatever follows, so this card decides only
    // once whether to appear.
    stopTimer();

    // Asked again here because checks may have been turned off, or another editor may have said
    // the note, since the timer started.
    if (! checker.isEnabled() || settings.getBool (saidKey, false))
        return;

    settings.setBool (saidKey, true);
    setVisible (true);
    toFront (false);
}

void UpdateCheckNote::placeIn (juce::Rectangle<float> plot, float uiScale)
{
    scale = uiScale;
    // The scaled card width is capped to the plot width less 8 scaled pixels on each side; at
    // scale 1 in a 400-pixel plot, the width is min(470, 384) = 384.
    const auto width = juce::jmin (cardWidth * scale, plot.getWidth() - 16.0f * scale), height = cardHeight * scale;
    setBounds (juce::Rectangle<float> (plot.getCentreX() - width / 2.0f, plot.getY() + cardTop * scale, width, height)
                   .getSmallestIntegerContainer());
    resized();   // the scale may change where the size does not
}

void UpdateCheckNote::mouseUp (const juce::MouseEvent& e)
{
    // A release anywhere inside the card hides it, on the cross or not; a press released outside
    // keeps it.
    if (getLocalBounds().contains (e.getPosition()))
        setVisible (false);
}

void UpdateCheckNote::resized()
{
    auto inner = getLocalBounds().toFloat().reduced (14.0f * scale, 8.0f * scale);
    const auto crossSize = 9.0f * scale;
    crossArea = juce::Rectangle<float> (crossSize, crossSize).withPosition (inner.getRight() - crossSize, inner.getY() + 2.0f * scale);
    // The words leave room on the right for the cross plus a 10-pixel gap, and they sit 2 pixels
    // below a 14-pixel title row, all scaled.
    inner.removeFromRight (crossSize + 10.0f * scale);
    titleArea = inner.removeFromTop (14.0f * scale);
    inner.removeFromTop (2.0f * scale);
    wordsArea = inner;

    juce::AttributedString text;
    text.setWordWrap (juce::AttributedString::byWord);
    text.setJustification (juce::Justification::topLeft);
    text.append (UpdateCheckNote::text(), plexa::brandFont (11.5f * scale, false), plexa::glass::textMid);
    // The words are wrapped to the width of their area here, once per size or scale, rather than
    // at each paint.
    words.createLayout (text, wordsArea.getWidth());
}

void UpdateCheckNote::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    const auto hover = isMouseOver (true);
    plexa::glass::drawGlassChip (g, area, 9.0f * scale, hover, false);

    // Falls back to the mid text colour when no accent is set.
    g.setColour (accent ? accent() : plexa::glass::textMid);
    g.setFont (plexa::brandFont (9.5f * scale, true).withExtraKerningFactor (0.12f));
    g.drawText ("UPDATE CHECK", titleArea, juce::Justification::centredLeft, true);

    words.draw (g, wordsArea);

    g.setColour (hover ? plexa::glass::textHi : plexa::glass::textDim);
    g.drawLine ({ crossArea.getTopLeft(), crossArea.getBottomRight() }, 1.2f * scale);
    g.drawLine ({ crossArea.getBottomLeft(), crossArea.getTopRight() }, 1.2f * scale);
}
} // namespace nimb::ui
