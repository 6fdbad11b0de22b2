#include "editor/window/UpdateCheckNote.h"

#include "glass/BrandFont.h"
#include "glass/GlassSurfaces.h"
#include "glass/Palette.h"

namespace nimb::ui
{
namespace
{
constexpr int watchIntervalMs = 333;
constexpr float cardWidth = 500.0f, cardHeight = 58.0f, cardTop = 50.0f;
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

    stopTimer();

    if (! checker.isEnabled() || settings.getBool (saidKey, false))
        return;

    settings.setBool (saidKey, true);
    setVisible (true);
    toFront (false);
}

void UpdateCheckNote::placeIn (juce::Rectangle<float> plot, float uiScale)
{
    scale = uiScale;
    const auto width = juce::jmin (cardWidth * scale, plot.getWidth() - 16.0f * scale), height = cardHeight * scale;
    setBounds (juce::Rectangle<float> (plot.getCentreX() - width / 2.0f, plot.getY() + cardTop * scale, width, height)
                   .getSmallestIntegerContainer());
}

void UpdateCheckNote::mouseUp (const juce::MouseEvent& e)
{
    if (getLocalBounds().contains (e.getPosition()))
        setVisible (false);
}

void UpdateCheckNote::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    plexa::glass::drawGlassChip (g, area, 9.0f * scale, isMouseOver (true), false);

    auto inner = area.reduced (14.0f * scale, 8.0f * scale);
    const auto crossSize = 9.0f * scale;
    const auto cross = juce::Rectangle<float> (crossSize, crossSize).withPosition (inner.getRight() - crossSize, inner.getY() + 2.0f * scale);
    inner.removeFromRight (crossSize + 10.0f * scale);

    g.setColour (accent ? accent() : plexa::glass::textMid);
    g.setFont (plexa::brandFont (9.5f * scale, true).withExtraKerningFactor (0.12f));
    g.drawText ("UPDATE CHECK", inner.removeFromTop (13.0f * scale), juce::Justification::centredLeft, true);

    g.setColour (plexa::glass::textMid);
    g.setFont (plexa::brandFont (11.0f * scale, false));
    g.drawFittedText (text(), inner.toNearestInt(), juce::Justification::topLeft, 3, 0.9f);

    g.setColour (isMouseOver (true) ? plexa::glass::textHi : plexa::glass::textDim);
    g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.2f * scale);
    g.drawLine ({ cross.getBottomLeft(), cross.getTopRight() }, 1.2f * scale);
}
} // namespace nimb::ui
