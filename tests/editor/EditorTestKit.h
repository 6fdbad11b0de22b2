#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace juce
{
// JUCE's own message pump step; the test binary has no dispatch loop of its own.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace nimb::test
{
inline void pumpMessagesFor (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// What the host sees of one parameter: 'b'egin, 'v'alue and 'e'nd, in order.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    explicit HostRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override
    {
        calls += 'v';
        values.push_back (value);
        lastValue = value;
    }
    void parameterGestureChanged (int, bool starting) override { calls += starting ? 'b' : 'e'; }

    int count (char kind) const { return (int) std::count (calls.begin(), calls.end(), kind); }

    // Every value inside one begin/end pair, and exactly one such pair.
    bool isOneGesture() const
    {
        return count ('b') == 1 && count ('e') == 1 && calls.front() == 'b' && calls.back() == 'e';
    }

    // Exactly one gesture with at least one value inside.
    bool oneGestureWithValues() const { return isOneGesture() && count ('v') > 0; }

    juce::AudioProcessorParameter& parameter;
    std::string calls;
    std::vector<float> values;
    float lastValue = -1.0f; // normalised, as the host receives it
};

inline juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position, int modifierFlags,
                                      juce::Time time = juce::Time::getCurrentTime(), int clicks = 1)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (modifierFlags),
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, time,
             position, time, clicks, false };
}

inline juce::MouseWheelDetails notch (float deltaY) { return { 0.0f, deltaY, false, false, false }; }

constexpr int leftButton = juce::ModifierKeys::leftButtonModifier;
constexpr int rightButton = juce::ModifierKeys::rightButtonModifier;

// The pixels of `image` inside `area` whose colour is close to `colour` in hue and clearly saturated.
inline int countLitPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int lit = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            const auto hueDistance = std::abs (pixel.getHue() - colour.getHue());

            if (pixel.getSaturation() > 0.3f && pixel.getBrightness() > 0.35f && std::min (hueDistance, 1.0f - hueDistance) < 0.06f)
                ++lit;
        }

    return lit;
}

// The right-most column in `row` holding a pixel brighter than the background.
inline int rightmostInk (const juce::Image& image, juce::Rectangle<int> row)
{
    for (int x = row.getRight() - 1; x >= row.getX(); --x)
        for (int y = row.getY(); y < row.getBottom(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.25f)
                return x;

    return -1;
}
} // namespace nimb::test
