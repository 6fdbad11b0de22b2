#pragma once

#include "editor/EditorTestKit.h"

#include "PluginProcessor.h"
#include "editor/window/PluginEditor.h"

#include "window/DesktopFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace nimb::test
{
// An editor in a window of its own on the virtual desktop, as a host shows it.
struct DesktopEditor
{
    NimbReverbAudioProcessor processor;
    std::unique_ptr<NimbReverbAudioProcessorEditor> editor = std::make_unique<NimbReverbAudioProcessorEditor> (processor);

    explicit DesktopEditor (juce::Point<int> position = { 0, 0 })
    {
        editor->setTopLeftPosition (position);
        editor->setVisible (true);
        editor->addToDesktop (0);
    }

    ~DesktopEditor() { close(); }

    void takeDesktopFocus()
    {
        giveDesktopFocus (*editor);
        pumpMessagesFor (100.0);
    }

    void close()
    {
        if (editor == nullptr)
            return;

        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    float value (const char* id) { return processor.getParameterTree().getRawParameterValue (id)->load(); }
};

// Mouse and keys enter through the window's peer, as the windowing system delivers them: this is where
// JUCE keeps input away from components that a modal component blocks.
class PeerInput
{
public:
    explicit PeerInput (juce::Component& anyComponentInTheWindow) : peer (*anyComponentInTheWindow.getPeer()) {}

    // A left-button drag from the centre of `target`, `up` pixels upward in ten steps.
    void dragUp (juce::Component& target, float up)
    {
        const auto start = peer.getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

        send (start, {});
        send (start, left);

        for (int step = 1; step <= 10; ++step)
            send (start.translated (0.0f, -up * (float) step / 10.0f), left);

        send (start.translated (0.0f, -up), {});
    }

    // A left-button click on the centre of `target`.
    void click (juce::Component& target)
    {
        const auto centre = peer.getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        send (centre, {});
        send (centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send (centre, {});
    }

    void type (const juce::String& text)
    {
        for (auto character : text)
            peer.handleKeyPress (juce::KeyPress ((int) character, {}, character));
    }

    bool press (int keyCode) { return press (juce::KeyPress (keyCode)); }
    bool press (const juce::KeyPress& key) { return peer.handleKeyPress (key); }

private:
    void send (juce::Point<float> position, juce::ModifierKeys modifiers)
    {
        time += 20;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::ComponentPeer& peer;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace nimb::test
