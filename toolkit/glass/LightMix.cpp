#include "LightMix.h"

#include <cmath>

namespace plexa::glass
{
namespace
{
// Below this saturation a colour counts as grey and its hue means nothing.
constexpr float greySaturation = 0.001f;

float wrapUnit (float hue) { return hue - std::floor (hue); }

float shorterHueDistance (float from, float to)
{
    auto delta = to - from;

    while (delta > 0.5f)   delta -= 1.0f;
    while (delta <= -0.5f) delta += 1.0f;

    return delta;
}
} // namespace

float easeGlass (float x)
{
    // x is the time along the curve 0.58t^3 - 0.06t^2 + 0.48t; four Newton steps find the
    // curve parameter t, then a cubic ease-out shapes it.
    auto t = x;

    for (int step = 0; step < 4; ++step)
    {
        const auto value = ((0.58f * t - 0.06f) * t + 0.48f) * t - x;
        const auto slope = (1.74f * t - 0.12f) * t + 0.48f;
        t -= value / slope;
    }

    if (t < 0.0f)
        return 0.0f;

    const auto rest = 1.0f - juce::jmin (t, 1.0f);
    return 1.0f - rest * rest * rest;
}

juce::Colour LightMix::current() const
{
    if (durationMs <= 0.0f || elapsedMs >= durationMs)
        return target;

    const auto e = easeGlass (juce::jlimit (0.0f, 1.0f, elapsedMs / durationMs));

    return juce::Colour::fromHSV (wrapUnit (fromHue + hueDelta * e),
                                  fromSat + (toSat - fromSat) * e,
                                  fromBri + (toBri - fromBri) * e,
                                  fromAlpha + (toAlpha - fromAlpha) * e);
}

void LightMix::setTarget (juce::Colour colour, float transitionMs)
{
    if (colour == target)
        return;

    const auto now = current();
    now.getHSB (fromHue, fromSat, fromBri);
    fromAlpha = now.getFloatAlpha();

    target = colour;
    colour.getHSB (toHue, toSat, toBri);
    toAlpha = colour.getFloatAlpha();

    // A grey end has no hue of its own: borrow the other end's so the transition only
    // (de)saturates instead of sweeping through unrelated hues.
    const auto fromGrey = fromSat < greySaturation;
    const auto toGrey = toSat < greySaturation;

    if (toGrey && ! fromGrey)
        toHue = fromHue;
    else if (fromGrey && ! toGrey)
        fromHue = toHue;

    hueDelta = shorterHueDistance (fromHue, toHue);
    durationMs = transitionMs;
    elapsedMs = 0.0f;
}

void LightMix::jumpTo (juce::Colour colour)
{
    target = colour;
    colour.getHSB (fromHue, fromSat, fromBri);
    fromAlpha = colour.getFloatAlpha();
    toHue = fromHue;
    toSat = fromSat;
    toBri = fromBri;
    toAlpha = fromAlpha;
    hueDelta = 0.0f;
    durationMs = 0.0f;
    elapsedMs = 0.0f;
}
} // namespace plexa::glass
