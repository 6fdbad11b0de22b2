#pragma once

#include "glass/LightMix.h"

namespace nimb::ui
{
/** The three colours that light the editor (key, tint, glow) and their 280 ms transitions on a
    change of space. Entering the signature space grows its violet glow out of the previous key
    colour; leaving it keeps the glow shown until the transition has ended. */
class EditorLight
{
public:
    /** What a change of light hands to the background: the colours shown when it began. */
    struct Change
    {
        bool first = false;
        juce::Colour fromKey, fromGlow;
        bool fromNimb = false;
    };

    Change apply (int space);

    /** One tick of dtMs; true while anything is still moving (the owner then pushes the colours). */
    bool advance (float dtMs);

    bool isAnimating() const noexcept { return animating; }
    bool isNimbLight() const noexcept { return nimbLight; }
    bool isNimbLightShown() const noexcept { return nimbLightShown; }
    int getLastSpace() const noexcept { return lastSpace; }

    juce::Colour key() const { return keyLight.current(); }
    juce::Colour tint() const { return tintLight.current(); }
    juce::Colour glow() const { return glowLight.current(); }

private:
    plexa::glass::LightMix keyLight, tintLight, glowLight;
    int lastSpace = -1;
    bool nimbLight = false, nimbLightShown = false, animating = false;
};
} // namespace nimb::ui
