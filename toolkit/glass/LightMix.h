#pragma once

#include <juce_graphics/juce_graphics.h>

namespace plexa::glass
{
/** The glass easing curve on 0..1: a gentle start and a long, soft landing. */
float easeGlass (float x);

/** One animated colour that travels in HSB, the short way round the hue circle. The owner
    advances elapsedMs (capped at durationMs) and reads current(). */
struct LightMix
{
    juce::Colour target;
    float fromHue = 0.0f, fromSat = 0.0f, fromBri = 0.0f, fromAlpha = 0.0f;
    float toHue = 0.0f, toSat = 0.0f, toBri = 0.0f, toAlpha = 0.0f;
    float hueDelta = 0.0f;   // signed hue distance to travel, in (-0.5, 0.5]
    float durationMs = 0.0f; // 0 when at rest
    float elapsedMs = 0.0f;

    static constexpr float defaultDurationMs = 280.0f;

    /** The colour at the present point of the transition. */
    juce::Colour current() const;

    /** Starts a transition from the present colour toward colour; the colour already
        targeted leaves a running transition alone. */
    void setTarget (juce::Colour colour, float transitionMs = defaultDurationMs);

    /** Sets the colour at once, without a transition. */
    void jumpTo (juce::Colour colour);

    bool isRunning() const noexcept { return durationMs > 0.0f && elapsedMs < durationMs; }
};
} // namespace plexa::glass
