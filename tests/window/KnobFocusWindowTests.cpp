// A knob's focus ring in a real window: it marks where the keys go, never merely what was
// clicked last.

#include "window/PeerInput.h"

#include "glass/FocusRing.h"

#include <gtest/gtest.h>

namespace
{
using nimb::test::DesktopEditor;
using nimb::test::PeerInput;
using nimb::test::pumpMessagesFor;

constexpr int sizeKnob = 1;

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

TEST (KnobFocusWindows, ADraggedKnobKeepsTheKeysButShowsNoRingUntilAKeyActsOnIt)
{
    DesktopEditor shown;
    pumpMessagesFor (300.0);
    shown.takeDesktopFocus();

    auto& knob = shown.editor->getHeroKnob (sizeKnob);
    auto& slider = knob.getSlider();
    const auto snapshot = [&] { return slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f); };

    PeerInput (*shown.editor).dragUp (knob, 40.0f);
    pumpMessagesFor (50.0);
    ASSERT_TRUE (slider.hasKeyboardFocus (false)) << "the arrows still reach the knob just dragged";

    // Released, it looks exactly as it does once the focus has gone elsewhere: no ring.
    const auto released = snapshot();
    shown.editor->grabKeyboardFocus();
    pumpMessagesFor (50.0);
    ASSERT_FALSE (slider.hasKeyboardFocus (false));
    EXPECT_TRUE (samePixels (released, snapshot()));

    // Once a key steps it, the ring shows where the keys go.
    PeerInput input (*shown.editor);
    input.dragUp (knob, 10.0f);
    pumpMessagesFor (50.0);
    EXPECT_FALSE (plexa::glass::showsFocusRing (slider));
    const auto before = shown.value ("size");
    EXPECT_TRUE (input.press (juce::KeyPress::upKey));
    EXPECT_GT (shown.value ("size"), before);
    EXPECT_TRUE (plexa::glass::showsFocusRing (slider));
}

// The same for a button and a segment selector: clicked, they keep the keys but show no ring.
TEST (KnobFocusWindows, AClickedButtonOrSelectorShowsNoRingUntilAKeyActsOnIt)
{
    DesktopEditor shown;
    pumpMessagesFor (300.0);
    shown.takeDesktopFocus();

    auto& freeze = shown.editor->getFreezeButton();
    juce::Component* eraSelector = nullptr;
    for (auto* child : shown.editor->getChildren())
        if (child->getName() == "ERA")
            eraSelector = child;
    ASSERT_NE (eraSelector, nullptr);
    auto& era = *eraSelector;
    PeerInput input (*shown.editor);

    for (auto* control : { static_cast<juce::Component*> (&freeze), &era })
    {
        input.dragUp (*control, 0.0f);   // a click on the middle
        pumpMessagesFor (50.0);
        ASSERT_TRUE (control->hasKeyboardFocus (false)) << control->getName();
        EXPECT_FALSE (plexa::glass::showsFocusRing (*control)) << control->getName();

        EXPECT_TRUE (input.press (control == &freeze ? juce::KeyPress::returnKey : juce::KeyPress::rightKey));
        pumpMessagesFor (50.0);
        EXPECT_TRUE (plexa::glass::showsFocusRing (*control)) << control->getName();
    }
}
} // namespace
