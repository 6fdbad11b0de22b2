#include "PluginProcessor.h"
#include "ui/FrameWatchdog.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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
// A host's window around the editor, counting the paints that reach it.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::Component& content)
    {
        setOpaque (true);
        setBounds (content.getLocalBounds().withPosition (60, 40));
        addAndMakeVisible (content);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void paintOverChildren (juce::Graphics&) override { ++paints; }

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

// The editor fades its controls in as it opens, a frame at a time: each frame must reach the screen.
TEST (WindowWithoutVerticalBlank, EditorPaintsItsOpeningFrames)
{
    NimbReverbAudioProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    HostWindow window (*editor);
    pumpMessagesFor (2000);

    EXPECT_GE (window.paints, 8); // two without the watchdog's paints
}
