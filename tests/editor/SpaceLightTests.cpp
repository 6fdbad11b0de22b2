// The eight spaces light the editor in colours a user tells apart at a glance.

#include "editor/window/SpaceLights.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Lightness, then the red–green and yellow–blue axes of CIELAB.
struct Lab { double l, a, b; };

// Undoes the sRGB transfer curve. Channel 10 gives 10/255 = 0.0392, which is at or below 0.04045,
// so the result is 0.0392 / 12.92 ≈ 0.00304. Channel 255 gives 1.
double linear (juce::uint8 channel)
{
    const auto c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
}

// sRGB to CIELAB under D65.
Lab labOf (juce::Colour colour)
{
    // Channels are linearised first because the XYZ matrix below only holds for linear light.
    const auto r = linear (colour.getRed()), g = linear (colour.getGreen()), b = linear (colour.getBlue());
    // Cube root above (6/29)³ = 216/24389, with the linear segment below that point so that small
    // values stay finite in slope.
    const auto f = [] (double t) { return t > 216.0 / 24389.0 ? std::cbrt (t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    // X and Z are divided by the D65 white; white's Y is already 1. Pure white gives fx = fy = fz
    // = 1, which yields L = 100 and a = b = 0.
    const auto fx = f ((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047);
    const auto fy = f (0.2126729 * r + 0.7151522 * g + 0.0721750 * b);
    const auto fz = f ((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883);
    return { 116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz) };
}

double degrees (double radians) { return radians * 180.0 / juce::MathConstants<double>::pi; }
double radians (double degrees) { return degrees * juce::MathConstants<double>::pi / 180.0; }

// CIEDE2000 (Sharma, Wu and Dalal's formulation): about 1 is the smallest difference an eye sees
// side by side; colours 15 apart are different colours, not shades of one.
double deltaE2000 (Lab x, Lab y)
{
    const auto pow7 = [] (double v) { return std::pow (v, 7.0); };
    const auto meanC = (std::hypot (x.a, x.b) + std::hypot (y.a, y.b)) / 2.0;
    // Stretches the a axis for weakly coloured pairs. At mean chroma 0, g = 0.5; at mean chroma
    // 25, g ≈ 0.146.
    const auto g = 0.5 * (1.0 - std::sqrt (pow7 (meanC) / (pow7 (meanC) + pow7 (25.0))));
    const auto a1 = (1.0 + g) * x.a, a2 = (1.0 + g) * y.a;
    const auto c1 = std::hypot (a1, x.b), c2 = std::hypot (a2, y.b);
    // Hue in degrees in [0, 360), defined as 0 for a colour with no chroma.
    const auto hue = [] (double b, double a) { return a == 0.0 && b == 0.0 ? 0.0 : std::fmod (degrees (std::atan2 (b, a)) + 360.0, 360.0); };
    const auto h1 = hue (x.b, a1), h2 = hue (y.b, a2);

    // The hue difference takes the shorter way round the circle. For example, h1 = 350 and h2 = 10
    // give −340, which becomes 20. When either colour has no chroma, the difference is 0.
    auto dh = h2 - h1;
    if (c1 * c2 == 0.0) dh = 0.0;
    else if (dh > 180.0) dh -= 360.0;
    else if (dh < -180.0) dh += 360.0;

    const auto dL = y.l - x.l, dC = c2 - c1, dH = 2.0 * std::sqrt (c1 * c2) * std::sin (radians (dh / 2.0));
    const auto meanL = (x.l + y.l) / 2.0, meanCp = (c1 + c2) / 2.0;

    auto meanH = h1 + h2;
    // The mean hue also takes the shorter arc. For the same pair the sum is 360, the difference
    // exceeds 180, and the sum is not below 360, so the mean is (360 − 360) / 2 = 0. With a chroma
    // of 0 the plain sum stands.
    if (c1 * c2 != 0.0)
        meanH = std::abs (h1 - h2) <= 180.0 ? meanH / 2.0 : (meanH < 360.0 ? (meanH + 360.0) / 2.0 : (meanH - 360.0) / 2.0);

    const auto t = 1.0 - 0.17 * std::cos (radians (meanH - 30.0)) + 0.24 * std::cos (radians (2.0 * meanH))
                 + 0.32 * std::cos (radians (3.0 * meanH + 6.0)) - 0.20 * std::cos (radians (4.0 * meanH - 63.0));
    // The lightness weight is 1 at L = 50 and grows toward either end of the lightness range.
    const auto sL = 1.0 + 0.015 * (meanL - 50.0) * (meanL - 50.0) / std::sqrt (20.0 + (meanL - 50.0) * (meanL - 50.0));
    const auto sC = 1.0 + 0.045 * meanCp, sH = 1.0 + 0.015 * meanCp * t;
    // The rotation term bends the result in the blue region around a hue of 275° and fades as
    // chroma falls.
    const auto rT = -std::sin (radians (60.0 * std::exp (-std::pow ((meanH - 275.0) / 25.0, 2.0))))
                  * 2.0 * std::sqrt (pow7 (meanCp) / (pow7 (meanCp) + pow7 (25.0)));

    return std::sqrt (std::pow (dL / sL, 2.0) + std::pow (dC / sC, 2.0) + std::pow (dH / sH, 2.0)
                      + rT * (dC / sC) * (dH / sH));
}

TEST (SpaceLights, DeltaE2000MatchesPublishedPairs)
{
    // Pairs 1, 7 and 17 of Sharma, Wu and Dalal's test data.
    EXPECT_NEAR (deltaE2000 ({ 50.0, 2.6772, -79.7751 }, { 50.0, 0.0, -82.7485 }), 2.0425, 1e-4);
    EXPECT_NEAR (deltaE2000 ({ 50.0, 0.0, 0.0 }, { 50.0, -1.0, 2.0 }), 2.3669, 1e-4);
    EXPECT_NEAR (deltaE2000 ({ 50.0, 2.5, 0.0 }, { 73.0, 25.0, -18.0 }), 27.1492, 1e-4);
}

TEST (SpaceLights, EverySpacesKeyLightStandsApartFromEveryOther)
{
    const char* names[] { "Hall", "Chamber", "Plate", "Room", "Ambience", "Cathedral", "Nonlin", "Nimb" };

    // All 28 unordered pairs of the eight key lights are compared; `names` serves only the failure
    // messages.
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j)
            EXPECT_GE (deltaE2000 (labOf (nimb::theme::spaceLight (i).key), labOf (nimb::theme::spaceLight (j).key)), 15.0)
                << names[i] << " and " << names[j];

    // The signature space keeps its amber, and its violet glow.
    EXPECT_EQ (nimb::theme::spaceLight (7).key, juce::Colour (0xffffd37a));
    EXPECT_EQ (nimb::theme::spaceLight (7).glow, juce::Colour (0xffb78cff));
}
} // namespace
