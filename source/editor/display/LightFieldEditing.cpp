// Editing the six bands on the decay-contour display: pointer, wheel,
// keys, band selection and the exact entries, every change inside a host gesture.

#include "editor/display/LightField.h"
#include "editor/PlotAxes.h"

#include "glass/Palette.h"
#include "ui/HostModifiers.h"

#include <cmath>

namespace nimb::ui
{
// Outside a commit, refuses while an end is in progress or in Nonlin, and otherwise defers to the
// participant's answer.
bool LightField::mayInteract() const
{
    // An entry committing its typed value while the display's own press finishes the interaction
    // is finishing, not starting: that one commit is let through.
    if (committingEntries)
        return true;

    return ! ending && ! isNonlin() && InteractionParticipant::mayInteract();
}

// Ends this display's pointer drag and coalesced step before claiming, since either can call out
// and delete it.
bool LightField::claimInteraction()
{
    const SafePointer<LightField> self (this);
    pointerGesture.end();

    if (self == nullptr)
        return false;

    draggedBand = -1;
    coalescer.endNow();

    return self != nullptr && InteractionParticipant::claimInteraction();
}

// Claims first, then refuses while ending or in Nonlin, and finally asks whether interaction is
// allowed.
bool LightField::prepareGesture()
{
    const SafePointer<LightField> self (this);
    const auto agreed = InteractionParticipant::claimInteraction();

    if (self == nullptr || ! agreed || ending || isNonlin())
        return false;

    return InteractionParticipant::mayInteract();
}

void LightField::endInteraction (bool keepSelection)
{
    finishInteraction (keepSelection, false);
}

void LightField::finishInteraction (bool keepSelection, bool commitTyping)
{
    // The ending flag makes nested calls from the callbacks below return at once.
    if (ending)
        return;

    const SafePointer<LightField> self (this);
    ending = true;

    draggedBand = -1;
    pointerGesture.end();

    if (self == nullptr)
        return;

    coalescer.endNow();

    if (self == nullptr)
        return;

    // A fresh stepper drops any partial wheel motion that was gathered.
    wheel = plexa::ui::WheelStepper();

    for (auto& entry : entries)
    {
        if (entry == nullptr || ! entry->isEditing())
            continue;

        if (commitTyping)
        {
            // The flag lets mayInteract pass this commit although ending is set.
            committingEntries = true;
            const auto done = entry->commitEdit();

            if (self == nullptr)
                return;

            committingEntries = false;

            // A commit that fails is cancelled, so the entry does not stay in editing.
            if (! done)
                entry->cancelEdit();
        }
        else
        {
            entry->cancelEdit();
        }

        if (self == nullptr)
            return;
    }

    // Dropping the selection also hides every entry.
    if (! keepSelection)
    {
        selectedBand = -1;

        for (auto& entry : entries)
            if (entry != nullptr)
                entry->setVisible (false);
    }

    ending = false;
    repaint();
}

void LightField::selectBand (int band, bool openEntry)
{
    if (band < 0 || band >= numBands || isNonlin())
        return;

    const SafePointer<LightField> self (this);

    // Choosing a different band first ends everything and clears the old selection; reselecting
    // the same band keeps its entry state.
    if (band != selectedBand)
    {
        endInteraction (false);

        if (self == nullptr)
            return;
    }

    selectedBand = band;

    for (int i = 0; i < numBands; ++i)
        if (entries[(size_t) i] != nullptr)
            entries[(size_t) i]->setVisible (i == band);

    positionEntry();
    repaint();

    // The entry opens only after it has been shown and positioned.
    if (openEntry && entries[(size_t) band] != nullptr)
        entries[(size_t) band]->beginEdit();
}

void LightField::stepBand (int band, int steps, bool fine)
{
    if (band < 0 || band >= numBands || steps == 0 || isNonlin() || bands[(size_t) band].parameter == nullptr)
        return;

    const SafePointer<LightField> self (this);

    if (! prepareGesture())
        return;

    selectBand (band, false);

    // selectBand may not have taken the band, so the selection is checked again.
    if (self == nullptr || selectedBand != band)
        return;

    // A step overrides whatever was being typed.
    if (auto* entry = entries[(size_t) band].get(); entry != nullptr && entry->isEditing())
        entry->cancelEdit();

    const auto current = (double) currentValueOf (band);
    auto value = current;

    // Each step moves one grid step in the sign's direction within 0.25 to 4.0, so -3 steps down
    // three times.
    for (int i = 0; i < std::abs (steps); ++i)
        value = plexa::ui::stepOnGrid (value, steps > 0 ? 1 : -1, nimb::ui::kRatioFeel, fine, 0.25, 4.0);

    // A step that does not move the value, for example at a limit, starts no gesture.
    if (std::abs (value - current) < 1.0e-6)
        return;

    steppingBand = band;
    auto* parameter = bands[(size_t) band].parameter;
    // The coalescer is bound to this band's parameter before stepping, so the value lands in its
    // gesture.
    coalescer.bind (parameter);
    coalescerParameter = parameter;
    coalescer.stepTo ((float) value);

    if (self == nullptr)
        return;

    // Restarting the idle count lets the frames after the step repaint.
    idleFrames = 0;
    positionEntry();
    repaint();
}

void LightField::resetBand (int band)
{
    auto* parameter = bands[(size_t) band].parameter;

    if (parameter == nullptr)
        return;

    const SafePointer<LightField> self (this);
    coalescer.bind (parameter);
    coalescerParameter = parameter;
    // A reset is one complete gesture: the step to 1 is ended at once.
    coalescer.stepTo (1.0f);

    if (self != nullptr)
        coalescer.endNow();
}

void LightField::positionEntry()
{
    if (selectedBand < 0 || selectedBand >= numBands || entries[(size_t) selectedBand] == nullptr)
        return;

    auto& entry = *entries[(size_t) selectedBand];
    updateTargetText();

    const auto s = scale();
    // The entry's scale is held between 0.95 and 2.5 whatever the UI scale.
    const auto e = juce::jmin (juce::jmax (s, 0.95f), 2.5f);

    if (entryScales[(size_t) selectedBand] != e)
    {
        entryScales[(size_t) selectedBand] = e;
        entry.setScale (e);
    }

    const auto px = plot.getX(), py = plot.getY(), pw = plot.getWidth(), ph = plot.getHeight();
    // At most 184 by 46 at scale 1 or below, and never wider or taller than the plot less 12. For
    // example, a 150-wide plot gives a width of 138.
    const auto w = juce::jmin (juce::jmax (0.0f, pw - 12.0f), (float) juce::roundToInt (184.0f * juce::jmax (s, 0.95f)));
    const auto h = juce::jmin (juce::jmax (0.0f, ph - 12.0f), (float) juce::roundToInt (46.0f * juce::jmax (s, 0.95f)));
    const auto node = nodeCentre (selectedBand);

    // A plot narrower than the entry's margins would reverse the bounds; the left margin wins.
    const auto xLow = px + 6.0f;
    const auto xHigh = juce::jmax (xLow, px + 6.0f + (pw - 12.0f - w));
    const auto x = juce::jlimit (xLow, xHigh, node.x - w / 2.0f);

    // The entry goes below the node, or above it when that would come within 22 of the plot
    // bottom. For example, py 0, ph 300, node.y 250, s 1, h 46: 274+46+22 > 278, so y becomes 160.
    auto y = node.y + 24.0f * s;
    if (y + h + 22.0f > py + ph - 22.0f)
        y = node.y - 44.0f * s - h;
    y = juce::jmax (y, py + 6.0f);

    // setBounds repaints only when the entry moves.
    entry.setBounds (juce::Rectangle<float> (x, y, w, h).toNearestInt());
}

// Returns true only when the shown text changed.
bool LightField::updateTargetText()
{
    if (selectedBand < 0)
        return false;

    // Made again only when the time it shows moved: the selection outlives every node click, so
    // this runs on idle frames too.
    const auto seconds = decaySeconds * bands[(size_t) selectedBand].displayedRatio;

    if (seconds == targetTextSeconds)
        return false;

    targetTextSeconds = seconds;
    auto text = bandSecondsText (seconds) + " target";

    // Another time can still round to the same text, which is then kept.
    if (text == targetText)
        return false;

    targetText = std::move (text);
    return true;
}

void LightField::applyEntryLook (int band)
{
    auto* entry = entries[(size_t) band].get();

    // The colours are set again only when the light key changed.
    if (entry == nullptr || entryAccents[(size_t) band] == lightKey)
        return;

    entryAccents[(size_t) band] = lightKey;
    entry->setColours (plexa::glass::glassBg, plexa::glass::textHi, lightKey);
}

//==============================================================================
void LightField::mouseMove (const juce::MouseEvent& e)
{
    const auto hovered = nodeAt (e.position);

    if (hovered != hoveredBand)
    {
        hoveredBand = hovered;
        repaint();
    }

    // The resize cursor appears only over a node and outside Nonlin.
    setMouseCursor (hovered >= 0 && ! isNonlin() ? juce::MouseCursor::UpDownResizeCursor
                                                 : juce::MouseCursor::NormalCursor);
}

void LightField::mouseExit (const juce::MouseEvent&)
{
    hoveredBand = -1;
    repaint();
}

bool LightField::pressMayStart (const juce::MouseEvent& e)
{
    // Context clicks are not ours. Control alone marks one only on macOS; elsewhere Control is the
    // Command key, which is the reset modifier.
    if (! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown() || e.mods.isPopupMenu() || isNonlin())
        return false;

    const SafePointer<LightField> self (this);

    if (! prepareGesture())
        return false;

    // A click elsewhere in the display is the user leaving the field, so what was typed counts.
    finishInteraction (true, true);

    // Finishing may have deleted this display or switched modes, so everything is checked again.
    return self != nullptr && ! ending && ! isNonlin() && InteractionParticipant::mayInteract();
}

void LightField::mouseDown (const juce::MouseEvent& e)
{
    const SafePointer<LightField> self (this);

    if (! pressMayStart (e))
        return;

    const auto band = nodeAt (e.position);

    // A press away from every node ends the interaction and clears the selection.
    if (band < 0)
    {
        endInteraction (false);
        return;
    }

    selectBand (band, false);

    if (self == nullptr)
        return;

    // Focus goes here so that the arrow, Return and Escape keys reach keyPressed.
    grabKeyboardFocus();

    if (self == nullptr)
        return;

    // A reset click resets the band and starts no drag.
    if (plexa::ui::isResetClick (e.mods, plexa::ui::hostModifiers()))
    {
        resetBand (band);
        return;
    }

    draggedBand = band;
    // The offset keeps the node from jumping to the pointer. virtualY adds up the deltas, so fine
    // scaling can slow the drag.
    grabOffset = e.position.y - nodeCentre (band).y;
    virtualY = lastY = e.position.y;
}

void LightField::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedBand < 0 || draggedBand >= numBands || isNonlin())
        return;

    auto dy = e.position.y - lastY;
    lastY = e.position.y;

    if ((e.mods.getRawFlags() & plexa::ui::hostModifiers().fine) != 0)
        dy *= (float) nimb::ui::kRatioFeel.fineDragScale;

    virtualY += dy;

    // A plot without height has no scale to drag along.
    const auto span = 0.36f * plot.getHeight();
    if (! (span > 0.0f))
        return;

    // t counts spans up from the line at 52% of the plot height. For example, py 0 and height 200
    // put the line at 104 with a span of 72, so an adjusted y of 32 gives t 1.
    const auto t = (plot.getY() + 0.52f * plot.getHeight() - (virtualY - grabOffset)) / span;
    const auto ratio = (float) nimb::ui::RatioAxis::ratioAt (t);
    const auto band = draggedBand;
    auto* parameter = bands[(size_t) band].parameter;

    if (parameter == nullptr)
        return;

    const SafePointer<LightField> self (this);

    // The parameter is written only when the ratio moved.
    if (std::abs (ratio - currentValueOf (band)) >= 1.0e-6f)
    {
        pointerGesture.setValue (*parameter, ratio);

        if (self == nullptr)
            return;
    }

    positionEntry();
    repaint();
}

void LightField::mouseUp (const juce::MouseEvent&)
{
    const SafePointer<LightField> self (this);
    draggedBand = -1;
    pointerGesture.end();

    if (self != nullptr)
        repaint();
}

void LightField::mouseDoubleClick (const juce::MouseEvent& e)
{
    const SafePointer<LightField> self (this);
    const auto band = nodeAt (e.position);

    // A double click counts only on a node, and then it resets that band.
    if (band < 0 || ! pressMayStart (e))
        return;

    if (self != nullptr)
        resetBand (band);
}

void LightField::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
{
    // The wheel is ignored during a drag, with any button down, in Nonlin or outside the plot.
    if (draggedBand >= 0 || e.mods.isAnyMouseButtonDown() || isNonlin() || ! plot.contains (e.position))
        return;

    const auto band = bandAt (e.position);
    // The stepper gathers wheel motion and returns only whole steps.
    const auto steps = wheel.step (details, e.eventTime);

    if (steps != 0)
    {
        stepBand (band, steps, e.mods.isShiftDown());
        return;
    }

    // A wheel event without a whole step only keeps an open coalesced gesture alive.
    coalescer.refresh();
}

bool LightField::keyPressed (const juce::KeyPress& key)
{
    if (isNonlin())
        return false;

    const auto code = key.getKeyCode();

    // Return opens the entry of the selected band.
    if (code == juce::KeyPress::returnKey)
    {
        if (selectedBand < 0)
            return false;

        selectBand (selectedBand, true);
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        endInteraction (false);
        return true;
    }

    const auto vertical = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
    const auto horizontal = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;

    // Without a selected band the arrows belong to the editor and the host.
    if ((! vertical && ! horizontal) || selectedBand < 0)
        return false;

    // Up adds 1 and down takes 1, with Shift for fine steps. Left and right move the selection,
    // clamped at the ends, so right from band 5 stays on 5.
    if (vertical)
        stepBand (selectedBand, code == juce::KeyPress::upKey ? 1 : -1, key.getModifiers().isShiftDown());
    else
        selectBand (juce::jlimit (0, numBands - 1, selectedBand + (code == juce::KeyPress::rightKey ? 1 : -1)), false);

    return true;
}

void LightField::focusLost (FocusChangeType)
{
    // Focus moving into a child such as an entry keeps the interaction.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused))
        return;

    // The drag ends with its gesture, as a knob's does: later drag events of the same press
    // must not open a second gesture.
    const SafePointer<LightField> self (this);
    draggedBand = -1;
    pointerGesture.end();

    if (self == nullptr)
        return;

    coalescer.endNow();

    if (self != nullptr)
        repaint();
}

void LightField::visibilityChanged()
{
    // Hiding ends the interaction but keeps the selected band, as in LightField.cpp.
    if (! isVisible())
        endInteraction (true);
}
} // namespace nimb::ui
