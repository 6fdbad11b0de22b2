#pragma once

// Shared helpers of the decay-contour display's tests: a processor with the display laid out at
// the editor's default size, a recording host listener, synthetic pointer events and signals.

#include "PluginProcessor.h"
#include "editor/LightField.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
// JUCE's own message pump step; the test binary has no dispatch loop of its own.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace nimb::lightfieldtest
{
inline void pumpMessagesFor (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Records what a host would see of one parameter: 'b'egin, 'v'alue, 'e'nd. */
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    explicit HostRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override
    {
        calls += 'v';
        lastValue = value;
    }
    void parameterGestureChanged (int, bool starting) override { calls += starting ? 'b' : 'e'; }

    int count (char kind) const { return (int) std::count (calls.begin(), calls.end(), kind); }

    /** True when the calls form exactly one gesture with at least one value inside. */
    bool oneGestureWithValues() const
    {
        return calls.size() >= 3 && calls.front() == 'b' && calls.back() == 'e' && count ('b') == 1 && count ('e') == 1;
    }

    juce::AudioProcessorParameter& parameter;
    std::string calls;
    float lastValue = -1.0f; // normalised, as the host receives it
};

constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, int modifierFlags,
                                 int clicks = 1, juce::Time time = juce::Time::getCurrentTime())
{
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (modifierFlags),
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, time,
             position, time, clicks, false };
}

inline juce::MouseWheelDetails notch (float deltaY) { return { 0.0f, deltaY, false, false, false }; }

/** A processor and its display at the editor's default layout: 1100 x 562 with the meter column
    (92) and the control bar (198) reserved, so the plot is 1008 x 364. */
struct Display
{
    Display()
    {
        field = std::make_unique<LightField> (processor);
        field->setUiScale (1.0f);
        field->setMeterReserve (92);
        field->setBounds (0, 0, 1100, 562);
        field->setBottomReserve (198);
        field->setVisible (true);
    }

    juce::RangedAudioParameter& band (int i)
    {
        return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameterTree().getParameter ("decayBand" + juce::String (i)));
    }

    // The value the parameter holds, in its own units.
    float value (int i) { return dynamic_cast<juce::AudioParameterFloat&> (band (i)).get(); }

    // The normalised value a host receives for `plain`: JUCE's skewed float range cannot hold
    // every ratio exactly (1.0 comes back as 0.99999994), so "exactly" is judged where the host
    // judges it, on the normalised value sent.
    float normalised (int i, float plain) { return band (i).convertTo0to1 (plain); }

    void setPlain (const juce::String& id, float plain)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    NimbReverbAudioProcessor processor;
    std::unique_ptr<LightField> field;
};

/** A sine of `amplitude` at `hz`, `count` samples from sample index `start`. */
inline std::vector<float> sine (double hz, double rate, float amplitude, int count, long long start = 0)
{
    std::vector<float> samples ((size_t) count);
    for (int n = 0; n < count; ++n)
        samples[(size_t) n] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) (start + n) / rate);
    return samples;
}
} // namespace nimb::lightfieldtest
