#include "ui/FrameWatchdog.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// JUCE's own message pump step; the test binary has no dispatch loop of its own.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
void pumpMessagesFor (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// A window animated as the editor is: a frame on each vertical blank, and the
// watchdog's frames once none have come for a while.
class AnimatedWindow : public juce::Component
{
public:
    AnimatedWindow()
    {
        setOpaque (true);
        setBounds (100, 100, 240, 160);
        watchdog.onFrame = [this] (float) { repaint(); };
        watchdog.startTimerHz (watchdog.frameRateHz);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colour::greyLevel ((float) (paints % 8) / 8.0f));
    }

    plexa::ui::FrameWatchdog watchdog;
    juce::VBlankAttachment vblank { this, [this] {
        watchdog.lastVBlankSec = plexa::ui::FrameWatchdog::nowSeconds();
        repaint();
    } };
    int paints = 0;
};
} // namespace

// Windows holds a window's repaints until the display's next vertical blank;
// where none comes (Wine, a display that sleeps) the window must still paint
// the frames its animation asks for.
TEST (WindowWithoutVerticalBlank, PaintsEveryFrameItsAnimationAsksFor)
{
    AnimatedWindow window;
    pumpMessagesFor (500); // past the watchdog's wait for a stall
    const auto before = window.paints;
    pumpMessagesFor (1000);

    // The watchdog alone drives 30 frames a second; vertical blanks add more.
    EXPECT_GE (window.paints - before, 15) << "painted " << before << " times before";
}
