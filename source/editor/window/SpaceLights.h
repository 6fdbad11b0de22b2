#pragma once

#include <juce_graphics/juce_graphics.h>
#include "engine/spaces/SpaceIndex.h"

#include <array>

namespace nimb::theme
{
/** The three colours that light the whole editor in one space. Only the signature space has a
    glow apart from its tint (violet against amber). The key lights sit apart in hue and lightness
    far enough that no two spaces can be taken for each other at a glance: PLATE is green and ROOM
    a deeper orange, so the amber stays the signature space's own. */
struct SpaceLight
{
    juce::Colour key, tint, glow;
};

inline const std::array<SpaceLight, 8> kSpaceLights { {
    { juce::Colour (0xff6fa8ff), juce::Colour (0xff9cc4ff), juce::Colour (0xff9cc4ff) }, // Hall
    { juce::Colour (0xff4fd8c4), juce::Colour (0xff8beadd), juce::Colour (0xff8beadd) }, // Chamber
    { juce::Colour (0xffa6d66a), juce::Colour (0xffc5e49e), juce::Colour (0xffc5e49e) }, // Plate
    { juce::Colour (0xffff9a5e), juce::Colour (0xffffbd96), juce::Colour (0xffffbd96) }, // Room
    { juce::Colour (0xff9be8ff), juce::Colour (0xffc8f3ff), juce::Colour (0xffc8f3ff) }, // Ambience
    { juce::Colour (0xff9b7bff), juce::Colour (0xffbca6ff), juce::Colour (0xffbca6ff) }, // Cathedral
    { juce::Colour (0xffff5ba8), juce::Colour (0xffff93c6), juce::Colour (0xffff93c6) }, // Nonlin
    { juce::Colour (0xffffd37a), juce::Colour (0xffffe4ac), juce::Colour (0xffb78cff) }, // Nimb
} };

/** The light of `space`, masked to its low three bits so any index is safe. */
inline const SpaceLight& spaceLight (int space) { return kSpaceLights[(size_t) spaces::wrap (space)]; }
} // namespace nimb::theme
