#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nimb::test
{
// Alert windows measure themselves against the screen they would open on; without a display JUCE
// has none and they crash. One stand-in screen while a test opens dialogs, removed afterwards.
struct ScopedStandInDisplay
{
    juce::Array<juce::Displays::Display>& displays =
        const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
    bool added = false;

    ScopedStandInDisplay()
    {
        if (! displays.isEmpty())
            return;

        juce::Displays::Display screen;
        screen.totalArea = screen.userArea = { 0, 0, 1920, 1080 };
        screen.isMain = true;
        screen.scale = 1.0;
        screen.dpi = 96.0;
        displays.add (screen);
        added = true;
    }

    ~ScopedStandInDisplay()
    {
        if (added)
            displays.clear();
    }
};
} // namespace nimb::test
