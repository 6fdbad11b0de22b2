// The decay display's large readouts and the marks of the frozen and bypassed states.

#include "editor/display/DecayReadouts.h"

#include "Parameters.h"
#include "editor/controls/KnobDefinitions.h"
#include "editor/controls/SpaceRelabelling.h"
#include "editor/display/LightFieldPalette.h"

#include "glass/GlassSurfaces.h"
#include "glass/Palette.h"

namespace nimb::ui
{
DecayReadouts::DecayReadouts (juce::AudioProcessorValueTreeState& t, const LightFieldState& s) : tree (t), state (s) {}

// The state frames and the bypassed label are drawn after the readouts, so they lie on top of
// them.
void DecayReadouts::paint (juce::Graphics& g)
{
    paintReadouts (g);
    paintStateFrames (g);
}

// The number is made from the uncapped decay seconds; the space's decay cap goes into the format
// taken from the decay parameter, not into the value.
KnobValueParts DecayReadouts::decayReadout() const
{
    return nimb::ui::knobValueParts (state.decaySeconds, nimb::ui::knobValueFormatOf (tree, nimb::param::decay,
                                                                                nimb::ui::decayCapIn (state.space)));
}

KnobValueParts DecayReadouts::mixReadout() const
{
    return nimb::ui::knobValueParts (state.mixPercent, nimb::ui::knobValueFormatOf (tree, nimb::param::mix));
}

juce::Colour DecayReadouts::captionColour() const
{
    // The caption keeps the light's hue and moves saturation and brightness 60% of the way from
    // the dim text colour to the light, e.g. brightness 0.4 toward 0.9 gives 0.4 + 0.6 × 0.5 =
    // 0.7.
    float dimHue = 0.0f, dimSat = 0.0f, dimBri = 0.0f, keyHue = 0.0f, keySat = 0.0f, keyBri = 0.0f;
    plexa::glass::textDim.getHSB (dimHue, dimSat, dimBri);
    state.lightKey.getHSB (keyHue, keySat, keyBri);

    const juce::Colour caption (keyHue, dimSat + 0.6f * (keySat - dimSat), dimBri + 0.6f * (keyBri - dimBri), 1.0f);
    return caption.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, state.frameAlpha));
}

void DecayReadouts::paintReadouts (juce::Graphics& g)
{
    const auto s = state.scale();
    const auto nonlin = state.isNonlin();
    // Freeze only counts as frozen outside Nonlin; in Nonlin a held freeze shows only in the
    // caption's words.
    const auto frozen = state.freezeAmount > 0.5f && ! nonlin;
    const auto valueColour = withAlphaClamped (plexa::glass::textHi, (state.bypassed ? 0.35f : 0.95f) * state.frameAlpha);
    const auto caption = captionColour();

    // The texts are made again only when the numbers they show change.
    const auto decayCap = (float) nimb::ui::decayCapIn (state.space);
    // A cap of zero or less means no cap. With a cap of 20, decays of 25 and 30 both show 20, so
    // the text is not made again between them.
    const auto shownDecay = decayCap > 0.0f ? juce::jmin (state.decaySeconds, decayCap) : state.decaySeconds;

    // An exact float comparison: any change in the shown value rebuilds the number and unit, and
    // an unchanged value reuses the cached strings.
    if (shownDecay != decayTextValue)
    {
        decayTextValue = shownDecay;
        auto parts = decayReadout();
        decayText = std::move (parts.number);
        decayUnit = std::move (parts.unit);
    }

    if (state.mixPercent != mixTextValue)
    {
        mixTextValue = state.mixPercent;
        auto parts = mixReadout();
        mixText = std::move (parts.number);
        mixUnit = std::move (parts.unit);
    }

    const juce::Rectangle<float> box (state.plot.getX() + 18.0f * s, state.plot.getY() + 12.0f * s, 224.0f * s, 46.0f * s);
    const auto size = 0.8846154f * s;

    // Frozen and live: the hold label is drawn four times, shifted 1.5 × scale left, right, up and
    // down in the faint light key, which makes a halo under the tinted label drawn last. It has no
    // unit.
    if (frozen && ! state.bypassed)
    {
        const auto offset = 1.5f * s;
        const auto halo = withAlphaClamped (state.lightKey, 0.2f * state.frameAlpha);

        for (const auto delta : { juce::Point<float> (-offset, 0.0f), juce::Point<float> (offset, 0.0f),
                                  juce::Point<float> (0.0f, -offset), juce::Point<float> (0.0f, offset) })
            plexa::glass::drawHeroReadout (g, box + delta, labelHold, {}, halo, size);

        plexa::glass::drawHeroReadout (g, box, labelHold, {}, withAlphaClamped (state.lightTint, 0.98f * state.frameAlpha), size);
    }
    else if (frozen)
    {
        plexa::glass::drawHeroReadout (g, box, labelHold, labelSeconds, valueColour, size);
    }
    else
    {
        plexa::glass::drawHeroReadout (g, box, decayText, decayUnit, valueColour, size);
    }

    g.setColour (caption);
    g.setFont (state.fonts.caption);
    const auto captionBox = juce::Rectangle<float> (box.getX(), box.getY() + 44.0f * s, 224.0f * s, 14.0f * s);

    if (frozen)
        g.drawText (labelFrozen, captionBox, juce::Justification::centred, false);
    else if (nonlin)
        g.drawText (state.freezeAmount > 0.5f ? labelWindowHeld : labelWindow, captionBox, juce::Justification::centred, false);
    else
        g.drawText (labelDecay, captionBox, juce::Justification::centred, false);

    // The mix readout mirrors the decay box from the right edge with the same 18 × scale margin,
    // at 0.52 of its height and size.
    const juce::Rectangle<float> mixBox (state.plot.getRight() - 18.0f * s - 224.0f * s, state.plot.getY() + 16.0f * s, 224.0f * s,
                                         0.52f * 46.0f * s);
    plexa::glass::drawHeroReadout (g, mixBox, mixText, mixUnit, valueColour, 0.52f * size);

    g.setColour (caption);
    g.setFont (state.fonts.caption);
    g.drawText (labelMix, juce::Rectangle<float> (mixBox.getX(), mixBox.getY() + 0.52f * 46.0f * s + s, 224.0f * s, 13.0f * s),
                juce::Justification::centred, false);
}

void DecayReadouts::paintStateFrames (juce::Graphics& g)
{
    const auto frozen = state.freezeAmount > 0.5f && ! state.isNonlin();

    if (frozen && ! state.bypassed)
    {
        const auto f = juce::jlimit (0.0f, 1.0f, state.freezeAmount) * state.frameAlpha;
        g.setColour (withAlphaClamped (state.lightTint, 0.14f * f));
        g.drawRect (state.plot.reduced (4.0f), 6.0f);
        g.setColour (withAlphaClamped (state.lightTint, 0.55f * f));
        g.drawRect (state.plot.reduced (1.0f), 1.6f);
    }

    // The bypassed label is drawn whether or not the display is frozen.
    if (state.bypassed)
    {
        g.setColour (plexa::glass::textDim.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, state.frameAlpha)));
        g.setFont (state.fonts.bypassed);
        g.drawText (labelBypassed, bypassedLabelArea(), juce::Justification::centred, false);
    }
}

juce::Rectangle<float> DecayReadouts::bypassedLabelArea() const
{
    // The strip above the highest ratio a node can take, between the two readouts: no node or
    // contour reaches into it.
    const auto s = state.scale();
    // The height runs from the plot top down to 12 × scale above the node of ratio 4.0, less a
    // further 4 × scale, and never goes below zero. 250 × scale is left clear on each side for the
    // readouts. With a plot 800 wide at scale 1, the strip starts 250 in and is 300 wide.
    const auto clear = state.yOfRatio (4.0) - state.plot.getY() - 12.0f * s;
    return { state.plot.getX() + 250.0f * s, state.plot.getY() + 4.0f * s, juce::jmax (0.0f, state.plot.getWidth() - 500.0f * s),
             juce::jmax (0.0f, clear - 4.0f * s) };
}
} // namespace nimb::ui
