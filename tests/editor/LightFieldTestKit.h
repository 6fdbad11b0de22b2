#pragma once

// Shared helpers of the decay-contour display's tests: a processor with the display laid out at
// the editor's default size, a recording host listener, synthetic pointer events and signals.

#include "editor/EditorTestKit.h"

#include "PluginProcessor.h"
#include "editor/display/LightField.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimb::lightfieldtest
{
using nimb::test::HostRecorder;
using nimb::test::notch;
using nimb::test::pumpMessagesFor;

constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, int modifierFlags,
                                 int clicks = 1, juce::Time time = juce::Time::getCurrentTime())
{
    return nimb::test::mouseEventAt (target, position, modifierFlags, time, clicks);
}

/** A processor and its display at the editor's default layout: 1100 x 562 with the meter column
    (92) and the control bar (198) reserved, so the plot is 1008 x 364. */
struct Display
{
    Display()
    {
        field = std::make_unique<nimb::ui::LightField> (processor);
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
    std::unique_ptr<nimb::ui::LightField> field;
};

/** A sine of `amplitude` at `hz`, `count` samples from sample index `start`. */
inline std::vector<float> sine (double hz, double rate, float amplitude, int count, long long start = 0)
{
    std::vector<float> samples ((size_t) count);
    for (int n = 0; n < count; ++n)
        samples[(size_t) n] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) (start + n) / rate);
    return samples;
}

// Where band `band`'s node stands on the display's 1008-pixel plot at scale 1: at the solver's
// node frequency on the axis from 30 Hz to 18 kHz, the top node (18.96 kHz, past the axis) where
// the grid lines end, 46 pixels short of the plot's right edge.
inline double nodeX (int band)
{
    constexpr double solverNodeHz[] { 63.291142, 244.94897, 692.82031, 2049.3901, 5291.5024, 18960.0 };
    return std::min (1008.0 * std::log (solverNodeHz[band] / 30.0) / std::log (600.0), 1008.0 - 46.0);
}
} // namespace nimb::lightfieldtest
