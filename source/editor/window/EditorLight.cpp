/*
 * Drives the three editor colours as timed LightMix transitions. apply records the new space, sets
 * targets and returns the colours shown when the change began; advance moves all three mixes by a
 * tick. The first apply jumps straight to the colours, and every later one animates.
 */
#include "editor/window/EditorLight.h"
#include "engine/spaces/SpaceIndex.h"
#include "editor/window/SpaceLights.h"

#include <algorithm>

namespace nimb::ui
{
namespace
{
// Elapsed time is clamped to the duration so a mix lands exactly on its end; a negative dt counts
// as zero. Returns false when the mix is not running.
bool advanceMix (plexa::glass::LightMix& mix, float dtMs)
{
    if (! mix.isRunning())
        return false;

    mix.elapsedMs = std::min (mix.elapsedMs + std::max (dtMs, 0.0f), mix.durationMs);
    return true;
}

} // namespace

EditorLight::Change EditorLight::apply (int space)
{
    const auto wasNimb = nimbLight;
    nimbLight = spaces::wrap (space) == spaces::nimbSpace;
    const auto previous = lastSpace;
    lastSpace = space;
    const auto& light = nimb::theme::spaceLight (space);

    // lastSpace starts at -1, so only the very first call lands here and jumps without a
    // transition.
    if (previous < 0)
    {
        keyLight.jumpTo (light.key);
        tintLight.jumpTo (light.tint);
        glowLight.jumpTo (light.glow);
        nimbLightShown = nimbLight;
        return { true, light.key, light.glow, nimbLight };
    }

    // Captured before the new targets are set, so the caller fades from the colours actually on
    // screen.
    const Change change { false, keyLight.current(), glowLight.current(), wasNimb };

    // Entering the nimb space from another space: the glow restarts from the old key colour, so
    // the violet grows out of it.
    if (nimbLight && ! nimbLightShown)
        glowLight.jumpTo (change.fromKey);

    keyLight.setTarget (light.key);
    tintLight.setTarget (light.tint);
    glowLight.setTarget (nimbLight ? light.glow : light.key);
    // Stays true while leaving the nimb space; advance clears it only once all three mixes have
    // finished.
    nimbLightShown = nimbLightShown || nimbLight || wasNimb;
    animating = true;
    return change;
}

bool EditorLight::advance (float dtMs)
{
    const auto running = keyLight.isRunning() || tintLight.isRunning() || glowLight.isRunning();

    // The animating flag set by apply guarantees at least one tick after each change, which
    // settles nimbLightShown and has the owner push the colours.
    if (! running && ! animating)
        return false;

    advanceMix (keyLight, dtMs);
    advanceMix (tintLight, dtMs);
    advanceMix (glowLight, dtMs);
    animating = keyLight.isRunning() || tintLight.isRunning() || glowLight.isRunning();

    if (! animating)
        nimbLightShown = nimbLight;

    return true;
}
} // namespace nimb::ui
