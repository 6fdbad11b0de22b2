/*
 * Keeps the update capsule in step with the checker. refresh reads the checker's notice and
 * enabled state again, derives whether a version is offered, and from that sets the tooltip and
 * visibility and repaints. refresh runs on each change message from the checker, after a
 * dismissal, and from the timer when the enabled state has changed. The same timer asks the
 * checker to start a check while the parent window shows. A click on the square at the right end
 * dismisses the version, and a click on the rest opens the download.
 */
#include "editor/window/UpdateNoticePill.h"

#include "glass/BrandFont.h"
#include "glass/GlassSurfaces.h"
#include "glass/Palette.h"

namespace nimb::ui
{
UpdateNoticePill::UpdateNoticePill (kalder::updates::Checker& updateChecker)
    : checker (updateChecker), notice (kalder::updates::UpdateNotice::of (updateChecker))
{
    setName ("UPDATE");
    // The listener is added here and removed in the destructor, so no change message reaches a
    // destroyed pill.
    checker.addChangeListener (this);
    refresh();
    startTimer (pollIntervalMs);
}

UpdateNoticePill::~UpdateNoticePill()
{
    checker.removeChangeListener (this);
}

void UpdateNoticePill::refresh()
{
    notice = kalder::updates::UpdateNotice::of (checker);
    checksEnabled = checker.isEnabled();
    // An offer needs both checks on and an available notice, so turning checks off hides even a
    // notice that is already known.
    offered = checksEnabled && notice.isAvailable();
    setTooltip (offered ? notice.title() + juce::String::fromUTF8 (" \xe2\x80\x94 ") + notice.detail() + ". Click to download; "
                                                                                                              "the cross hides this version."
                        : juce::String());
    setVisible (offered);
    repaint();
}

void UpdateNoticePill::timerCallback()
{
    // Turning checks off in the options menu hides the notice at once.
    if (checker.isEnabled() != checksEnabled)
        refresh();

    // The notice hides until an update is offered; what must show for a check is the window it sits in.
    const auto* window = getParentComponent();

    // Called on every tick while checks are on and the parent window shows.
    if (checksEnabled && window != nullptr && window->isShowing())
        checker.maybeStart();
}

void UpdateNoticePill::placeIn (juce::Rectangle<float> plot, float uiScale)
{
    scale = uiScale;
    const auto width = 150.0f * scale, height = 22.0f * scale;
    setBounds (juce::Rectangle<float> (plot.getCentreX() - width / 2.0f, plot.getY() + 18.0f * scale, width, height)
                   .getSmallestIntegerContainer());
}

bool UpdateNoticePill::openDownload()
{
    // Nothing opens while no version is offered, and the result is then false.
    return offered && notice.openDownload();
}

void UpdateNoticePill::dismiss()
{
    checker.dismiss();
    // refresh is called directly, so the capsule hides at once without waiting for a change
    // message.
    refresh();
}

juce::Rectangle<float> UpdateNoticePill::crossArea() const
{
    // The cross is the square at the right end, as wide as the capsule is tall; a 150 by 22
    // capsule uses its rightmost 22 pixels.
    return getLocalBounds().toFloat().removeFromRight ((float) getHeight());
}

void UpdateNoticePill::mouseUp (const juce::MouseEvent& e)
{
    // Nothing is done unless a version is offered and the button is released inside the capsule.
    if (! offered || ! getLocalBounds().contains (e.getPosition()))
        return;

    if (crossArea().contains (e.position))
        dismiss();
    else
        openDownload();
}

void UpdateNoticePill::paint (juce::Graphics& g)
{
    if (! offered)
        return;

    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    const auto hover = isMouseOver (true);
    // A corner radius of half the height gives the capsule fully round ends.
    plexa::glass::drawGlassChip (g, area, area.getHeight() / 2.0f, hover, false);

    const auto light = accent ? accent() : plexa::glass::textMid;
    const auto h = area.getHeight();
    auto body = area.withTrimmedRight (h);

    // A small lit dot says "news" without shouting.
    const auto dot = 5.0f * scale;
    g.setColour (light.withAlpha (0.9f));
    // The dot's centre sits 0.55h into the body, and the text then starts past it; with h = 21 and
    // dot = 5, the centre is at 11.55 and the text starts at 16.55.
    g.fillEllipse (body.getX() + 0.55f * h - dot / 2.0f, body.getCentreY() - dot / 2.0f, dot, dot);
    body.removeFromLeft (0.55f * h + dot);

    g.setColour (hover ? plexa::glass::textHi : plexa::glass::textMid);
    g.setFont (plexa::brandFont (9.5f * scale, true).withExtraKerningFactor (0.12f));
    // Under the pointer, the title gives way to the action text in capitals.
    g.drawText (hover ? notice.actionText().toUpperCase() : notice.title(), body, juce::Justification::centred, true);

    // Insetting the cross square by 0.36h on each side leaves an X that is 0.28h wide.
    const auto cross = crossArea().reduced (0.36f * h);
    g.setColour (hover ? plexa::glass::textMid : plexa::glass::textDim);
    g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.2f * scale);
    g.drawLine ({ cross.getBottomLeft(), cross.getTopRight() }, 1.2f * scale);
}
} // namespace nimb::ui
