/*
 * Turns a space change into colours for every control. applyLight runs the light's apply, hands
 * the starting colours to the atmosphere, updates the card and hero knob labels, then calls
 * pushLight. pushLight copies the current key, tint and glow to the look-and-feel, selectors,
 * card, knobs, display and meters. Because pushLight reads the mixes' current values, calling it
 * again after each light tick shows the transition frame by frame.
 */
#include "editor/window/PluginEditor.h"

#include "editor/controls/SpaceRelabelling.h"
#include "editor/window/SpaceLights.h"
#include "glass/Palette.h"

// The space light: the colours of the current space, handed to every control and the atmosphere.

void NimbReverbAudioProcessorEditor::applyLight (int space)
{
    const auto change = light.apply (space);
    relightAtmosphere (change);

    if (card != nullptr)
    {
        // Relabelling uses hero knobs 1 to 3, so at least four hero knobs must exist; it runs only
        // once the card exists.
        card->setSpace (space);
        nimb::ui::relabelHeroKnobs (space, *heroKnobs[1], *heroKnobs[2], *heroKnobs[3]);
    }

    pushLight();
}

void NimbReverbAudioProcessorEditor::pushLight()
{
    const auto key = light.key();
    const auto tint = light.tint();
    const auto glow = light.glow();

    look.setAccent (key, tint);

    // The null checks let pushLight run before every control has been built.
    for (auto* selector : { spaceSelector.get(), eraSelector.get() })
        if (selector != nullptr)
        {
            selector->setLights (key, tint);
            selector->repaint();
        }

    if (card != nullptr)
        card->setLights (key, tint);

    for (auto& knob : heroKnobs) if (knob != nullptr) knob->setAccent (key);
    for (auto& knob : upperKnobs) if (knob != nullptr) knob->setAccent (key);
    for (auto& knob : bottomKnobs) if (knob != nullptr) knob->setAccent (key);

    // The display gets the shown flag rather than isNimbLight, so the violet treatment lasts until
    // a transition out of the nimb space ends.
    if (display != nullptr)
        display->setLight (key, tint, glow, light.isNimbLightShown());

    // While the nimb light is shown, the tint goes toward meterHi itself; otherwise it goes toward
    // the space's key colour.
    const auto meterTint = plexa::glass::FlatMeter::tintToward (plexa::glass::meterHi,
                                                                light.isNimbLightShown() ? plexa::glass::meterHi : key);
    for (auto* meter : { &inMeter, &outMeter })
    {
        meter->tint = meterTint;
        meter->repaint();
    }

    repaint();
}

nimb::ui::AtmosphereScene NimbReverbAudioProcessorEditor::atmosphereScene (float pixelScale) const
{
    nimb::ui::AtmosphereScene scene;
    scene.width = getWidth();
    scene.height = getHeight();
    scene.pixelScale = pixelScale;
    scene.uiScale = layout.scale;
    scene.fieldRect = layout.field;
    scene.meterRect = layout.meter;
    scene.bodyRect = layout.body;

    if (display != nullptr)
        scene.plotRect = display->getPlotBounds().translated ((float) display->getX(), (float) display->getY());

    return scene;
}

void NimbReverbAudioProcessorEditor::relightAtmosphere (const nimb::ui::EditorLight::Change& change)
{
    const auto& target = nimb::theme::spaceLight (light.getLastSpace());
    // The glow target is the space's glow only in the nimb space and its key otherwise, the same
    // rule the light uses for its glow mix.
    const nimb::ui::AtmosphereLight to { target.key, light.isNimbLight() ? target.glow : target.key, light.isNimbLight() };

    // The first light is set without a transition; later lights blend from the colours captured in
    // change.
    if (change.first)
        atmosphere.setFirstLight (to);
    else
        atmosphere.relight ({ change.fromKey, change.fromGlow, change.fromNimb }, to);
}
