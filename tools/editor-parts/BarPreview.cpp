/*
 * Builds a bar panel from the parameter tree. Four hero knobs take their labels, units and feel
 * from the hero definitions, the sync box is bound to the predelay sync parameter, and the space
 * card is added. showSpace writes the space parameter and then restyles the card, the knob labels
 * and the accents. setReadout stores a readout that the panel's overlay paints over its children,
 * and resized places every part from BarPanel::layoutFor at scale 1.
 */
#include "BarPreview.h"

#include "Parameters.h"
#include "editor/controls/ControlTexts.h"
#include "editor/controls/KnobDefinitions.h"
#include "editor/window/SpaceLights.h"
#include "editor/controls/SpaceRelabelling.h"
#include "glass/GlassLookAndFeel.h"
#include "glass/Palette.h"

BarPreview::BarPreview (juce::AudioProcessorValueTreeState& parameterTree)
    : tree (parameterTree), card (parameterTree)
{
    const auto& definitions = nimb::ui::heroKnobDefinitions();

    // Knob i takes definition i, so the hero table needs at least four entries.
    for (size_t i = 0; i < heroKnobs.size(); ++i)
    {
        const auto& definition = definitions[i];
        heroKnobs[i] = std::make_unique<nimb::ui::ExactKnob> (tree, definition.parameterId, definition.label, false, definition.feel.defaultValue, definition.feel);
        heroKnobs[i]->configureValue (definition.unit, nimb::ui::text::tooltip (definition.tip));
        panel.addAndMakeVisible (*heroKnobs[i]);
    }

    // Item IDs start at 1 because a ComboBox treats ID 0 as having nothing selected.
    syncBox.addItemList (nimb::param::syncNames, 1);
    syncBox.setTooltip (nimb::ui::text::tooltip (nimb::ui::text::Tip::sync));

    // Without a predelay sync parameter the box is shown but bound to nothing.
    if (auto* sync = tree.getParameter (nimb::param::predelaySync))
        syncAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*sync, syncBox);

    panel.addAndMakeVisible (syncBox);
    panel.addAndMakeVisible (card);
    // The overlay captures this and paints the current readout at scale 1 over the panel's
    // children.
    panel.paintOverlay = [this] (juce::Graphics& g) { readout.paint (g, readoutArea, 1.0f); };
    addAndMakeVisible (panel);
}

BarPreview::~BarPreview() = default;

void BarPreview::showSpace (int space, bool nimbPage)
{
    // The space index is turned into a normalised value before it is set, so the tree and the card
    // agree on the space shown.
    if (auto* parameter = tree.getParameter (nimb::param::space))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) space));

    card.setSpace (space);
    card.setNimbPage (nimbPage);
    // Only knobs 1 to 3 are relabelled per space; knob 0 keeps its label.
    nimb::ui::relabelHeroKnobs (space, *heroKnobs[1], *heroKnobs[2], *heroKnobs[3]);

    const auto& light = nimb::theme::spaceLight (space);

    // Only a glass look has an accent to set, so any other look is left as it is.
    if (auto* look = dynamic_cast<plexa::glass::GlassLookAndFeel*> (&getLookAndFeel()))
        look->setAccent (light.key, light.tint);

    for (auto& knob : heroKnobs)
        knob->setAccent (light.key);

    card.setLights (light.key, light.tint);
    repaint();
}

void BarPreview::setReadout (const nimb::ui::PredelayReadout& newReadout)
{
    readout = newReadout;
    panel.repaint();
}

void BarPreview::paint (juce::Graphics& g)
{
    g.fillAll (plexa::glass::glassBg);
}

void BarPreview::resized()
{
    panel.setBounds (getLocalBounds().reduced (margin));
    // Layout is asked for scale 1, which matches the setUiScale (1.0f) calls, so bounds and
    // drawing agree.
    const auto layout = nimb::ui::BarPanel::layoutFor (panel.getLocalBounds(), 1.0f);
    readoutArea = layout.readout;
    syncBox.setBounds (layout.syncBox);
    card.setBounds (layout.card);
    card.setUiScale (1.0f);

    for (size_t i = 0; i < heroKnobs.size(); ++i)
    {
        heroKnobs[i]->setBounds (layout.heroKnobs[i]);
        heroKnobs[i]->setUiScale (1.0f);
    }
}
