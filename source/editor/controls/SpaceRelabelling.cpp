/*
 * Maps a space to the hero knobs' labels, tooltips, bloom dormancy and decay cap. relabelHeroKnobs
 * applies the texts every time, but changes the decay knob's cap and range only when the cap
 * differs from the knob's current one.
 */
#include "editor/controls/SpaceRelabelling.h"
#include "engine/spaces/SpaceIndex.h"

#include "editor/controls/ControlTexts.h"

namespace nimb::ui
{
namespace
{
constexpr int plateSpace = spaces::plate;
constexpr int nonlinSpace = spaces::nonlin;

// The nonlinear space gates at most 1.2 s; a longer decay from another space is kept.
constexpr double nonlinWindowCap = 1.2;
} // namespace

double decayCapIn (int space) noexcept
{
    // Only the nonlinear space has a cap; every other space returns 0, the full range.
    return space == nonlinSpace ? nonlinWindowCap : 0.0;
}

SpaceLabels spaceLabelsFor (int space)
{
    using text::Tip;
    const auto nonlin = space == nonlinSpace;
    const auto plate = space == plateSpace;

    SpaceLabels labels;
    labels.sizeLabel = plate ? "ER SIZE" : "SIZE";
    labels.decayLabel = nonlin ? "WINDOW" : "DECAY";
    labels.decayTooltip = text::tooltip (nonlin ? Tip::window : Tip::decay);
    labels.decayCap = decayCapIn (space);
    labels.bloomLabel = nonlin ? "SLOPE" : "BLOOM";
    labels.bloomTooltip = text::tooltip (nonlin ? Tip::slope : Tip::bloom);
    labels.bloomDormant = plate;
    labels.bloomDormantMessage = text::dormantMessage (text::Dormant::bloomInPlate);
    return labels;
}

void relabelHeroKnobs (int space, ExactKnob& size, ExactKnob& decay, ExactKnob& bloom)
{
    const auto labels = spaceLabelsFor (spaces::wrap (space));

    bloom.setLabel (labels.bloomLabel);
    bloom.setDormant (labels.bloomDormant, labels.bloomDormantMessage);
    bloom.setTooltip (labels.bloomTooltip);
    size.setLabel (labels.sizeLabel);
    decay.setLabel (labels.decayLabel);
    decay.setTooltip (labels.decayTooltip);

    // An unchanged cap returns here, so relabelling the same space does not reapply the knob's
    // range.
    if (labels.decayCap == decay.getDisplayCap())
        return;

    decay.setDisplayCap (labels.decayCap);

    const auto* parameter = decay.getParameter();

    // A cap at or above the parameter's end, or a missing parameter, falls back to the parameter's
    // own range.
    if (labels.decayCap > 0.0 && parameter != nullptr && labels.decayCap < parameter->getNormalisableRange().end)
        decay.useCappedRange (labels.decayCap);
    else
        decay.useParameterRange();
}
} // namespace nimb::ui
