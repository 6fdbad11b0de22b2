// The decay contour on the decay display: its six bands and their entries, the pointer, wheel
// and key editing inside host gestures, and the curve and nodes as drawn.

#include "editor/display/ContourEditor.h"
#include "editor/FrameTiming.h"

#include "Parameters.h"
#include "editor/controls/KnobDefinitions.h"
#include "editor/controls/KnobValueText.h"

#include "glass/Palette.h"
#include "ui/HostModifiers.h"
#include "ui/ParseNumber.h"

#include <cmath>
#include <utility>

namespace nimb::ui
{
namespace
{
const juce::String generalTooltip { juce::CharPointer_UTF8 (
    "DECAY CONTOUR \xe2\x80\x94 the wet tail as light; drag a node to shape decay per band. Shift = fine, wheel "
    "steps the band under the pointer, double-click resets") };

const juce::String nonlinTooltip { juce::CharPointer_UTF8 (
    "CONTOUR STORED \xe2\x80\x94 NONLIN uses a time window without a feedback contour. Ratios are retained for "
    "other spaces.") };

// band must be 0 to numBands - 1; tooltip checks hoveredBand before calling.
juce::String bandTooltip (int band)
{
    static const char* const heads[] {
        "DECAY LOW \xe2\x80\x94 tail ratio below 150 Hz",
        "DECAY LOW MID \xe2\x80\x94 tail ratio 150\xe2\x80\x93" "400 Hz",
        "DECAY MID \xe2\x80\x94 tail ratio 400 Hz\xe2\x80\x93" "1.2 kHz",
        "DECAY HIGH MID \xe2\x80\x94 tail ratio 1.2\xe2\x80\x93" "3.5 kHz",
        "DECAY HIGH \xe2\x80\x94 tail ratio 3.5\xe2\x80\x93" "8 kHz",
        "DECAY AIR \xe2\x80\x94 tail ratio above 8 kHz",
    };
    static const char* const tail = "; x0.25\xe2\x80\x93x4 of DECAY. Shift = fine, wheel steps x1.10, double-click "
                                    "resets. Select then Return to type the exact ratio";
    return juce::String (juce::CharPointer_UTF8 (heads[band])) + juce::String (juce::CharPointer_UTF8 (tail));
}

juce::String entryLabel (int band)
{
    static const char* const labels[] {
        "LOW / <150 Hz",
        "LOW MID / 150\xe2\x80\x93" "400 Hz",
        "MID / 400\xe2\x80\x93" "1200 Hz",
        "HI MID / 1.2\xe2\x80\x93" "3.5 kHz",
        "HIGH / 3.5\xe2\x80\x93" "8 kHz",
        "AIR / >8 kHz",
    };
    return juce::String (juce::CharPointer_UTF8 (labels[band]));
}

const juce::String entryTooltip { "Decay ratio, 0.25 to 4 times the master decay. Frequency bands are fixed." };

} // namespace

// Each band gets its parameter, an attachment that mirrors the parameter into displayedRatio, and
// a hidden value entry that edits the ratio as text.
ContourEditor::ContourEditor (juce::Component& d, juce::AudioProcessorValueTreeState& t, const LightFieldState& s,
                              const MeasuredDecayView& m)
    : display (d), tree (t), state (s), measured (m)
{
    for (int i = 0; i < numBands; ++i)
    {
        auto* parameter = tree.getParameter (nimb::param::decayBandId (i));

        // The processor refuses to exist without its band parameters.
        jassert (parameter != nullptr);
        if (parameter == nullptr)
            continue;

        auto& band = bands[(size_t) i];
        band.parameter = parameter;
        // The attachment callback is the only writer of displayedRatio. Drawing therefore follows
        // the parameter, including changes from the host, rather than the pointer.
        band.attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this, i] (float value) {
            bands[(size_t) i].displayedRatio = value;
            display.repaint();
        });

        auto entry = std::make_unique<plexa::ui::ParameterValueEntry> (*parameter, entryLabel (i), entryTooltip);
        entry->setName ("decayBand" + juce::String (i) + " exact ratio");
        entry->setFeel (nimb::ui::kRatioFeel);
        entry->setValueTextFunctions (
            [] (float value) { return nimb::ui::bandRatioText (value); },
            [] (const juce::String& text) -> std::optional<float> {
                const auto trimmed = text.trim();

                // A leading x is cut off before parsing, so "x1.5" reads as 1.5; other text is
                // parsed with x as its suffix.
                if (trimmed.startsWithChar ('x') || trimmed.startsWithChar ('X'))
                    return plexa::ui::parseNumberWithSuffix (trimmed.substring (1).trim(), {});

                return plexa::ui::parseNumberWithSuffix (trimmed, "x");
            });
        entry->setInteractionOwner (this);
        display.addChildComponent (*entry);
        entries[(size_t) i] = std::move (entry);

        // Fills displayedRatio with the current value before the first paint.
        band.attachment->sendInitialUpdate();
    }
}

ContourEditor::~ContourEditor()
{
    // Hidden entries must not call back into a display being torn down.
    for (auto& entry : entries)
        if (entry != nullptr)
        {
            entry->setInteractionOwner (nullptr);
        }

    // Open drag and step gestures are closed before the editor goes away.
    pointerGesture.end();
    coalescer.endNow();
}

juce::Point<float> ContourEditor::nodeCentre (int band) const noexcept
{
    if (band < 0 || band >= numBands)
        return {};

    return { state.xOfNode (band), state.yOfRatio (bands[(size_t) band].displayedRatio) };
}

// Picks the nearest node within an 18 px radius that grows with the display scale. On a tie the
// lower band stays, because only a strictly smaller distance replaces an earlier pick. Returns -1
// when no node is in reach.
int ContourEditor::nodeAt (juce::Point<float> position) const noexcept
{
    const auto radius = juce::jmax (18.0f, 18.0f * state.scale());
    auto best = -1;
    auto bestDistance = radius;

    for (int i = 0; i < numBands; ++i)
    {
        const auto distance = nodeCentre (i).getDistanceFrom (position);

        if (distance <= bestDistance && (best < 0 || distance < bestDistance))
        {
            best = i;
            bestDistance = distance;
        }
    }

    return best;
}

int ContourEditor::bandAt (juce::Point<float> position) const noexcept
{
    if (const auto node = nodeAt (position); node >= 0)
        return node;

    // Away from the nodes, the band is the count of band edges at or left of the pointer: a point
    // between the first and second edge gives 1.
    int band = 0;
    for (const auto edge : nimb::dsp::kEdgeHz)
        if (position.x >= state.xOfHz (edge))
            ++band;

    return band;
}

float ContourEditor::getDisplayedRatio (int band) const noexcept
{
    return band >= 0 && band < numBands ? bands[(size_t) band].displayedRatio : 0.0f;
}

plexa::ui::ParameterValueEntry* ContourEditor::getEntry (int band) const noexcept
{
    return band >= 0 && band < numBands ? entries[(size_t) band].get() : nullptr;
}

float ContourEditor::currentValueOf (int band) const
{
    auto* parameter = bands[(size_t) band].parameter;
    // Reads the parameter itself, not displayedRatio, so steps and drags compare against the
    // stored value; a missing parameter gives 1.
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 1.0f;
}

juce::String ContourEditor::tooltip() const
{
    // While a drag or the wheel shows a band's value, a tip would cover it: none is offered.
    if (draggedBand >= 0 || steppingBand >= 0)
        return {};

    if (state.isNonlin())
        return nonlinTooltip;

    if (hoveredBand >= 0 && hoveredBand < numBands)
    {
        return bandTooltip (hoveredBand) + measured.tooltipAddition (hoveredBand);
    }

    return generalTooltip;
}

bool ContourEditor::mayInteract() const
{
    // An entry committing its typed value while the display's own press finishes the interaction
    // is finishing, not starting: that one commit is let through.
    if (committingEntries)
        return true;

    // Otherwise nothing starts while a finish is under way, in the nonlinear space, or when the
    // coordinator refuses.
    return ! ending && ! state.isNonlin() && plexa::ui::InteractionParticipant::mayInteract();
}

bool ContourEditor::claimInteraction()
{
    // The editor's own drag and step gestures close before the coordinator is asked. Their
    // callbacks may delete the display, hence the checks.
    const juce::Component::SafePointer<juce::Component> self (&display);
    pointerGesture.end();

    if (self == nullptr)
        return false;

    draggedBand = -1;
    coalescer.endNow();

    return self != nullptr && plexa::ui::InteractionParticipant::claimInteraction();
}

bool ContourEditor::prepareGesture()
{
    const juce::Component::SafePointer<juce::Component> self (&display);
    // Goes straight to the base claim, skipping this class's override that closes the open drag
    // and coalesced step. A run of wheel steps can therefore keep adding to its open gesture.
    const auto agreed = plexa::ui::InteractionParticipant::claimInteraction();

    if (self == nullptr || ! agreed || ending || state.isNonlin())
        return false;

    return plexa::ui::InteractionParticipant::mayInteract();
}

void ContourEditor::endInteraction (bool keepSelection)
{
    finishInteraction (keepSelection, false);
}

void ContourEditor::finishInteraction (bool keepSelection, bool commitTyping)
{
    // ending blocks re-entry: callbacks fired while gestures close or entries commit cannot start
    // a second finish.
    if (ending)
        return;

    const juce::Component::SafePointer<juce::Component> self (&display);
    ending = true;

    draggedBand = -1;
    pointerGesture.end();

    if (self == nullptr)
        return;

    coalescer.endNow();

    if (self == nullptr)
        return;

    // A fresh stepper drops any partial wheel travel, so the next wheel event counts from zero.
    wheel = plexa::ui::WheelStepper();

    for (auto& entry : entries)
    {
        if (entry == nullptr || ! entry->isEditing())
            continue;

        if (commitTyping)
        {
            // committingEntries lets the commit pass mayInteract while ending is set. A commit
            // that fails is cancelled, so the field never stays open.
            committingEntries = true;
            const auto done = entry->commitEdit();

            if (self == nullptr)
                return;

            committingEntries = false;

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

    // keepSelection keeps the band and its entry shown; otherwise the selection clears and every
    // entry hides.
    if (! keepSelection)
    {
        selectedBand = -1;

        for (auto& entry : entries)
            if (entry != nullptr)
                entry->setVisible (false);
    }

    ending = false;
    display.repaint();
}

void ContourEditor::selectBand (int band, bool openEntry)
{
    if (band < 0 || band >= numBands || state.isNonlin())
        return;

    const juce::Component::SafePointer<juce::Component> self (&display);

    // Moving to another band first ends the interaction, which cancels typing in the old entry;
    // reselecting the same band keeps it.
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
    display.repaint();

    if (openEntry && entries[(size_t) band] != nullptr)
        entries[(size_t) band]->beginEdit();
}

void ContourEditor::stepBand (int band, int steps, bool fine)
{
    if (band < 0 || band >= numBands || steps == 0 || state.isNonlin() || bands[(size_t) band].parameter == nullptr)
        return;

    const juce::Component::SafePointer<juce::Component> self (&display);

    if (! prepareGesture())
        return;

    // Selecting may end the interaction; if the selection did not land on this band, the step is
    // dropped.
    selectBand (band, false);

    if (self == nullptr || selectedBand != band)
        return;

    if (auto* entry = entries[(size_t) band].get(); entry != nullptr && entry->isEditing())
        entry->cancelEdit();

    const auto current = (double) currentValueOf (band);
    auto value = current;

    // Each step moves one grid point on the ratio feel, clamped to 0.25 to 4, and steps of -3 take
    // three steps down.
    for (int i = 0; i < std::abs (steps); ++i)
        value = plexa::ui::stepOnGrid (value, steps > 0 ? 1 : -1, nimb::ui::kRatioFeel, fine, 0.25, 4.0);

    // A step that leaves the value unchanged, as at a clamp edge, opens no gesture.
    if (std::abs (value - current) < 1.0e-6)
        return;

    // steppingBand hides the tooltip until releaseEndedStep sees the coalesced gesture close.
    steppingBand = band;
    auto* parameter = bands[(size_t) band].parameter;
    coalescer.bind (parameter);
    coalescer.stepTo ((float) value);

    if (self == nullptr)
        return;

    // Read and cleared by takeStepNotice.
    stepNoticed = true;
    positionEntry();
    display.repaint();
}

void ContourEditor::resetBand (int band)
{
    auto* parameter = bands[(size_t) band].parameter;

    if (parameter == nullptr)
        return;

    const juce::Component::SafePointer<juce::Component> self (&display);
    // Resetting sets the ratio to 1, equal to the master decay. It then closes the coalesced
    // gesture at once instead of leaving it open for further steps.
    coalescer.bind (parameter);
    coalescer.stepTo (1.0f);

    if (self != nullptr)
        coalescer.endNow();
}

void ContourEditor::positionEntry()
{
    if (selectedBand < 0 || selectedBand >= numBands || entries[(size_t) selectedBand] == nullptr)
        return;

    auto& entry = *entries[(size_t) selectedBand];
    updateTargetText();

    const auto s = state.scale();
    // The entry scale follows the display's, held between 0.95 and 2.5. entryScales makes setScale
    // run only when that value changes.
    const auto e = juce::jmin (juce::jmax (s, 0.95f), 2.5f);

    if (entryScales[(size_t) selectedBand] != e)
    {
        entryScales[(size_t) selectedBand] = e;
        entry.setScale (e);
    }

    const auto px = state.plot.getX(), py = state.plot.getY(), pw = state.plot.getWidth(), ph = state.plot.getHeight();
    // The entry measures 184 by 46 at scale 1, is never scaled below 0.95, and is never larger
    // than the plot less 12 px.
    const auto w = juce::jmin (juce::jmax (0.0f, pw - 12.0f), (float) juce::roundToInt (184.0f * juce::jmax (s, 0.95f)));
    const auto h = juce::jmin (juce::jmax (0.0f, ph - 12.0f), (float) juce::roundToInt (46.0f * juce::jmax (s, 0.95f)));
    const auto node = nodeCentre (selectedBand);

    // A state.plot narrower than the entry's margins would reverse the bounds; the left margin wins.
    const auto xLow = px + 6.0f;
    const auto xHigh = juce::jmax (xLow, px + 6.0f + (pw - 12.0f - w));
    const auto x = juce::jlimit (xLow, xHigh, node.x - w / 2.0f);

    // The entry sits 24 px below its node. It moves above the node when its bottom would come
    // within 44 px of the plot's bottom, and never rises above 6 px below the plot's top.
    auto y = node.y + 24.0f * s;
    if (y + h + 22.0f > py + ph - 22.0f)
        y = node.y - 44.0f * s - h;
    y = juce::jmax (y, py + 6.0f);

    // setBounds repaints only when the entry moves.
    entry.setBounds (juce::Rectangle<float> (x, y, w, h).toNearestInt());
}

bool ContourEditor::updateTargetText()
{
    if (selectedBand < 0)
        return false;

    // Made again only when the time it shows moved: the selection outlives every node click, so
    // this runs on idle frames too.
    const auto seconds = state.decaySeconds * bands[(size_t) selectedBand].displayedRatio;
    // The target time and the measured figure are compared with their last values, so the text is
    // built only when one moved. For example, a 2 s decay at ratio 1.5 gives a 3 s target.
    const auto figure = measured.shownSeconds (selectedBand);

    if (seconds == targetTextSeconds && figure == targetTextMeasured)
        return false;

    targetTextSeconds = seconds;
    targetTextMeasured = figure;

    // What the tail really does, beside what was asked of it.
    auto text = bandSecondsText (seconds) + " target" + measured.targetAddition (selectedBand);

    // true only when the text itself changed, which followFrame passes on to its caller.
    if (text == targetText)
        return false;

    targetText = std::move (text);
    return true;
}

void ContourEditor::applyEntryLook (int band)
{
    auto* entry = entries[(size_t) band].get();

    // Colours are set only when the light key changed since they were last set for this band.
    if (entry == nullptr || entryAccents[(size_t) band] == state.lightKey)
        return;

    entryAccents[(size_t) band] = state.lightKey;
    entry->setColours (plexa::glass::glassBg, plexa::glass::textHi, state.lightKey);
}

//==============================================================================
void ContourEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto hovered = nodeAt (e.position);

    if (hovered != hoveredBand)
    {
        hoveredBand = hovered;
        display.repaint();
    }

    // The up-down cursor shows only over a node, and never in the nonlinear space, where nodes
    // cannot be dragged.
    display.setMouseCursor (hovered >= 0 && ! state.isNonlin() ? juce::MouseCursor::UpDownResizeCursor
                                                 : juce::MouseCursor::NormalCursor);
}

void ContourEditor::mouseExit (const juce::MouseEvent&)
{
    hoveredBand = -1;
    display.repaint();
}

bool ContourEditor::pressMayStart (const juce::MouseEvent& e)
{
    // Context clicks are not ours. Control alone marks one only on macOS; elsewhere Control is the
    // Command key, which is the reset modifier.
    if (! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown() || e.mods.isPopupMenu() || state.isNonlin())
        return false;

    const juce::Component::SafePointer<juce::Component> self (&display);

    if (! prepareGesture())
        return false;

    // A click elsewhere in the display is the user leaving the field, so what was typed counts.
    finishInteraction (true, true);

    return self != nullptr && ! ending && ! state.isNonlin() && plexa::ui::InteractionParticipant::mayInteract();
}

void ContourEditor::mouseDown (const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<juce::Component> self (&display);

    if (! pressMayStart (e))
        return;

    const auto band = nodeAt (e.position);

    // A press away from every node clears the selection.
    if (band < 0)
    {
        endInteraction (false);
        return;
    }

    selectBand (band, false);

    if (self == nullptr)
        return;

    display.grabKeyboardFocus();

    if (self == nullptr)
        return;

    // A reset-modifier click resets the band instead of starting a drag.
    if (plexa::ui::isResetClick (e.mods, plexa::ui::hostModifiers()))
    {
        resetBand (band);
        return;
    }

    draggedBand = band;
    // grabOffset keeps the node from jumping to the pointer: the drag moves it by the pointer's
    // travel, not to the pointer's position.
    grabOffset = e.position.y - nodeCentre (band).y;
    virtualY = lastY = e.position.y;
}

void ContourEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedBand < 0 || draggedBand >= numBands || state.isNonlin())
        return;

    // Only the change since the last event is scaled by fine mode, and virtualY adds it up.
    // Pressing Shift mid-drag therefore slows the node from where it is, without a jump.
    auto dy = e.position.y - lastY;
    lastY = e.position.y;

    if ((e.mods.getRawFlags() & plexa::ui::hostModifiers().fine) != 0)
        dy *= (float) nimb::ui::kRatioFeel.fineDragScale;

    virtualY += dy;

    // A plot without height has no scale to drag along.
    const auto span = 0.36f * state.plot.getHeight();
    if (! (span > 0.0f))
        return;

    const auto ratio = (float) state.ratioAtY (virtualY - grabOffset);
    const auto band = draggedBand;
    auto* parameter = bands[(size_t) band].parameter;

    if (parameter == nullptr)
        return;

    const juce::Component::SafePointer<juce::Component> self (&display);

    // Moves too small to change the value set nothing.
    if (std::abs (ratio - currentValueOf (band)) >= 1.0e-6f)
    {
        pointerGesture.setValue (*parameter, ratio);

        if (self == nullptr)
            return;
    }

    positionEntry();
    display.repaint();
}

void ContourEditor::mouseUp (const juce::MouseEvent&)
{
    const juce::Component::SafePointer<juce::Component> self (&display);
    draggedBand = -1;
    pointerGesture.end();

    if (self != nullptr)
        display.repaint();
}

void ContourEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<juce::Component> self (&display);
    const auto band = nodeAt (e.position);

    // Double-click resets only on a node, and only when a press may start there.
    if (band < 0 || ! pressMayStart (e))
        return;

    if (self != nullptr)
        resetBand (band);
}

void ContourEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
{
    if (draggedBand >= 0 || e.mods.isAnyMouseButtonDown() || state.isNonlin() || ! state.plot.contains (e.position))
        return;

    const auto band = bandAt (e.position);
    // Wheel travel becomes whole steps; a result of 0 means not enough has built up yet.
    const auto steps = wheel.step (details, e.eventTime);

    if (steps != 0)
    {
        stepBand (band, steps, e.mods.isShiftDown());
        return;
    }

    // A wheel event without a whole step only keeps an open coalesced gesture alive.
    coalescer.refresh();
}

bool ContourEditor::keyPressed (const juce::KeyPress& key)
{
    if (state.isNonlin())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey)
    {
        if (selectedBand < 0)
            return false;

        // Return opens the selected band's entry for typing.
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

    // Up and Down step the selected ratio, with Shift for fine. Left and Right move the selection,
    // stopping at the first and last band.
    if (vertical)
        stepBand (selectedBand, code == juce::KeyPress::upKey ? 1 : -1, key.getModifiers().isShiftDown());
    else
        selectBand (juce::jlimit (0, numBands - 1, selectedBand + (code == juce::KeyPress::rightKey ? 1 : -1)), false);

    return true;
}

void ContourEditor::focusLost()
{
    // Focus moving into a child of the display, such as a value entry, does not count as leaving.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && display.isParentOf (focused))
        return;

    // The drag ends with its gesture, as a knob's does: later drag events of the same press
    // must not open a second gesture.
    const juce::Component::SafePointer<juce::Component> self (&display);
    draggedBand = -1;
    pointerGesture.end();

    if (self == nullptr)
        return;

    coalescer.endNow();

    if (self != nullptr)
        display.repaint();
}


bool ContourEditor::followFrame()
{
    // A selection stays after every click on a node, so this runs on most idle frames: it must
    // cost nothing while none of them moves (the entry repaints itself when its value or look
    // changes).
    if (selectedBand < 0 || entries[(size_t) selectedBand] == nullptr)
        return false;

    const auto changed = updateTargetText();
    applyEntryLook (selectedBand);

    // An entry being typed into stays where it is.
    if (! entries[(size_t) selectedBand]->isEditing())
        positionEntry();

    return changed;
}

bool ContourEditor::takeStepNotice()
{
    return std::exchange (stepNoticed, false);
}

std::array<float, ContourEditor::numBands> ContourEditor::getDisplayedRatios() const noexcept
{
    std::array<float, numBands> ratios {};
    for (int band = 0; band < numBands; ++band)
        ratios[(size_t) band] = bands[(size_t) band].displayedRatio;
    return ratios;
}

bool ContourEditor::releaseEndedStep()
{
    // Returns true once after a step's coalesced gesture has closed, letting the tooltip return.
    if (steppingBand < 0 || coalescer.isGestureOpen())
        return false;

    steppingBand = -1;
    return true;
}

juce::String ContourEditor::bandSecondsText (float seconds) const
{
    // Band times use the DECAY knob's own format, so a band's target reads the same way as the
    // knob.
    return nimb::ui::knobValueToText (seconds, nimb::ui::knobValueFormatOf (tree, nimb::param::decay));
}

} // namespace nimb::ui
