/*
 * Turns pointer, arrow-key, wheel and screen-reader input into a segment choice. Every path ends
 * in choose(), which claims the interaction and then writes the parameter as one host gesture. The
 * current segment is always read back from the parameter, so the selector keeps no index of its
 * own. Accessibility presents it as a combo box whose text value is the selected segment's label.
 */
#include "editor/controls/CoordinatedSelector.h"

#include "glass/FocusRing.h"

#include <cmath>

namespace nimb::ui
{
namespace
{
// Screen readers hear the selected segment's label and may pick another one by its label.
class SelectorValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit SelectorValue (CoordinatedSelector& s) : selector (s) {}

    bool isReadOnly() const override { return ! selector.isEnabled(); }
    juce::String getCurrentValueAsString() const override { return selector.getSegmentLabel (selector.currentIndex()); }

    void setValueAsString (const juce::String& newValue) override
    {
        // Case-insensitive match after trimming. Text that matches no label changes nothing, and
        // with duplicate labels each match is chosen in turn.
        for (int i = 0; i < selector.getSegmentCount(); ++i)
            if (selector.getSegmentLabel (i).equalsIgnoreCase (newValue.trim()))
                selector.choose (i);
    }

private:
    CoordinatedSelector& selector;
};
} // namespace

// count holds the number of labels, used to map a press's x position to a segment.
CoordinatedSelector::CoordinatedSelector (juce::RangedAudioParameter& p, const juce::StringArray& segmentLabels)
    : SegmentSelector (p, segmentLabels, false, {}),
      parameter (p),
      count (segmentLabels.size())
{
}

void CoordinatedSelector::setName (const juce::String& newName)
{
    // The accessibility title is set as well, so screen readers announce the same name.
    SegmentSelector::setName (newName);
    setTitle (newName);
}

int CoordinatedSelector::currentIndex() const
{
    // Denormalises the parameter and rounds it to the nearest index. A denormalised 2.6 gives
    // segment 3.
    return (int) std::round (parameter.convertFrom0to1 (parameter.getValue()));
}

void CoordinatedSelector::choose (int index)
{
    // A choice that changes nothing claims nothing, so re-picking the current segment never ends
    // another interaction.
    if (index == currentIndex())
        return;

    juce::Component::SafePointer<CoordinatedSelector> self (this);
    // Claiming may end other interactions, so the selector's survival and enabled state are
    // checked after it.
    const auto allowed = claimInteraction();

    if (! allowed || self == nullptr || ! isEnabled())
        return;

    const auto normalised = parameter.convertTo0to1 ((float) index);

    // A second check on the normalised value skips an index that maps onto the value already
    // stored.
    if (normalised == parameter.getValue())
        return;

    // The write is bracketed by begin and end so the host sees it as one gesture.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void CoordinatedSelector::mouseDown (const juce::MouseEvent& e)
{
    const auto width = getWidth();
    const auto x = e.x;
    const auto y = e.y;
    // Only a plain left press picks a segment. Right presses and Ctrl-clicks are ignored here.
    const auto plainPress = e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown() && ! e.mods.isCtrlDown();

    if (! isEnabled() || ! plainPress || count <= 0 || width <= 0)
        return;

    if (x < 0 || x >= width || y < 0 || y >= getHeight())
        return;

    // The segment comes from integer division. With width 400 and 8 segments, x 130 gives 1040/400
    // = 2.
    choose (clampedIndex ((x * count) / width));
}

bool CoordinatedSelector::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (! isEnabled() || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    int step = 0;

    // Down and right move to the next segment, and up and left to the previous one. clampedIndex
    // keeps the step inside the segments.
    if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::rightKey))
        step = 1;
    else if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::leftKey))
        step = -1;
    else
        return false;

    // Consumed even at either end, so an arrow never falls through to the host. The keys act
    // here: the ring shows where they go.
    plexa::glass::setFocusFromPointer (*this, false);
    choose (clampedIndex (currentIndex() + step));
    return true;
}

void CoordinatedSelector::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& details)
{
    if (! isEnabled())
        return;

    // wheel.step turns the wheel details and the current time into whole steps. A result of zero
    // chooses nothing.
    const auto steps = wheel.step (details, juce::Time::getCurrentTime());

    if (steps == 0)
        return;

    // Wheel up moves toward the first segment.
    choose (clampedIndex (currentIndex() - steps));
}

std::unique_ptr<juce::AccessibilityHandler> CoordinatedSelector::createAccessibilityHandler()
{
    // No accessibility actions are declared. A screen reader changes the value only through the
    // text interface.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::comboBox, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<SelectorValue> (*this) });
}
} // namespace nimb::ui
