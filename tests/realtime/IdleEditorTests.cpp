// An editor nobody touches, with no audio: however it was left (a band selected by a click on its
// node, the pointer resting on that node), its display-frame tick allocates nothing and asks for
// no repaint. Here because this binary counts the heap allocations of the calling thread.

#include "PluginProcessor.h"
#include "editor/window/PluginEditor.h"
#include "realtime/AudioThreadWatch.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace
{
// Every repaint the editor or a child asks for passes the top-level component's cached image on
// its way to a window: counted there, it is what a window would be asked to paint.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++requests; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++requests; return true; }
    void releaseResources() override {}

    int requests = 0;
};

juce::MouseEvent pointerAt (juce::Component& target, juce::Point<float> position, int modifiers)
{
    const auto time = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (modifiers),
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, time, position, time,
             1, false };
}

struct OpenEditor
{
    OpenEditor()
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        editor.setVisible (true);
        ticks (60); // past the opening

        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }

    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
            editor.advanceFrame (nowMs += 1000.0 / 60.0);
    }

    NimbReverbAudioProcessor processor;
    NimbReverbAudioProcessorEditor editor { processor };
    double nowMs = 1000.0;
};
} // namespace

TEST (IdleEditor, ItsTickAllocatesNothingAndRepaintsNothing)
{
    constexpr int band = 2;

    const auto click = [] (nimb::ui::LightField& display) {
        const auto node = display.getContour().nodeCentre (band);
        display.mouseDown (pointerAt (display, node, juce::ModifierKeys::leftButtonModifier));
        display.mouseUp (pointerAt (display, node, 0));
    };
    const auto rest = [] (nimb::ui::LightField& display) { display.mouseMove (pointerAt (display, display.getContour().nodeCentre (band), 0)); };

    const struct
    {
        const char* left;
        std::function<void (nimb::ui::LightField&)> leave;
    } cases[] {
        { "untouched", [] (nimb::ui::LightField&) {} },
        { "with a band selected by a click", click },
        { "with the pointer resting on a node", rest },
        { "with a band selected and the pointer resting on its node", [&] (nimb::ui::LightField& d) { click (d); rest (d); } },
    };

    for (const auto& c : cases)
    {
        OpenEditor open;
        auto& display = open.editor.getDisplay();
        c.leave (display);
        open.ticks (30); // what the click or the pointer itself changed settles

        auto* counter = new RepaintCounter(); // owned by the editor
        open.editor.setCachedComponentImage (counter);
        counter->requests = 0;

        const nimb::test::AudioThreadWatch watch;
        open.ticks (600);
        const auto allocations = watch.allocations();

        EXPECT_EQ (allocations, 0u) << c.left;
        EXPECT_EQ (counter->requests, 0) << c.left;
        open.editor.setCachedComponentImage (nullptr);
    }
}
