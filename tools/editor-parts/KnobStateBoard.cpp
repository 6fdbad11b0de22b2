/*
 * Sets out twelve knobs in two rows of six, vertical and then compact, and each knob's column
 * number doubles as the state it is put in. Knobs are looked up by label across four definition
 * tables, and each is driven into its state by setting a property, synthesising mouse events, or
 * editing its text entry. PreviewLook turns the property into a hover look, and paint draws the
 * state names above both rows. The destructor ends each knob's interaction before it detaches the
 * look.
 */
#include "KnobStateBoard.h"

#include "editor/controls/ControlTexts.h"
#include "editor/controls/KnobDefinitions.h"
#include "editor/window/SpaceLights.h"
#include "glass/BrandFont.h"
#include "glass/Palette.h"

namespace
{
// The order matches putInState's case numbers: column 0 stays at rest, 1 is hover, up to 5, which
// is rejected.
const char* const stateNames[] { "REST", "HOVER", "DRAGGED", "DORMANT", "TYPING", "REJECTED" };
constexpr int columns = 6;
constexpr int columnWidth = 160;
constexpr int captionHeight = 28;
constexpr int verticalRowHeight = 140;
constexpr int compactRowHeight = 64;
constexpr int margin = 16;

// The first match wins, searched in table order, so a label that also appears in a later table is
// taken from the earlier one; nullptr means no table has it.
const nimb::ui::KnobDefinition* findDefinition (const char* label)
{
    for (const auto* table : { &nimb::ui::heroKnobDefinitions(), &nimb::ui::upperStripKnobDefinitions(),
                               &nimb::ui::bottomStripKnobDefinitions(), &nimb::ui::cardKnobDefinitions() })
        for (const auto& definition : *table)
            if (juce::String (definition.label) == label)
                return &definition;

    return nullptr;
}

// A synthesised left-button event at position, with the same time and position given for the event
// and its mouse-down and a click count of 1.
juce::MouseEvent pressAt (juce::Component& target, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, position, now, 1, false };
}
} // namespace

bool KnobStateBoard::PreviewLook::isPointerEngaged (const juce::Slider& slider) const
{
    // The flag only adds hover; a real pointer still engages the knob through the base look.
    return (bool) slider.getProperties().getWithDefault ("previewHover", false) || NimbLookAndFeel::isPointerEngaged (slider);
}

KnobStateBoard::KnobStateBoard (juce::AudioProcessorValueTreeState& tree)
{
    const auto& light = nimb::theme::spaceLight (0);
    look.setAccent (light.key, light.tint);
    setLookAndFeel (&look);
    // Worked size: the width is 2*16 + 6*160 = 992 and the height is 2*16 + 2*28 + 140 + 64 = 292.
    setSize (2 * margin + columns * columnWidth, 2 * margin + 2 * captionHeight + verticalRowHeight + compactRowHeight);

    // The vertical row sits at y = 16 + 28 = 44, and the compact row at 16 + 56 + 140 = 212.
    addRow (tree, { "PREDELAY", "SIZE", "DECAY", "BLOOM", "DIFFUSION", "MOD RATE" }, false, margin + captionHeight);
    addRow (tree, { "MIX", "WIDTH", "OUTPUT", "ATK", "HIGH CUT", "LO TONE" }, true,
            margin + 2 * captionHeight + verticalRowHeight);
}

KnobStateBoard::~KnobStateBoard()
{
    // Interactions left open in putInState (a press and drag, edits) are ended while the look is
    // still set.
    for (auto& knob : knobs)
        knob->endInteraction();

    // The look is a member, so it is detached here before it is destroyed along with the board.
    setLookAndFeel (nullptr);
}

void KnobStateBoard::addRow (juce::AudioProcessorValueTreeState& tree, const std::vector<const char*>& labels, bool compact, int top)
{
    for (int column = 0; column < (int) labels.size(); ++column)
    {
        // Every label passed to addRow must name an entry in one of the four tables.
        const auto* definition = findDefinition (labels[(size_t) column]);
        jassert (definition != nullptr);

        auto knob = std::make_unique<nimb::ui::ExactKnob> (tree, definition->parameterId, definition->label, compact, definition->feel.defaultValue, definition->feel);
        knob->configureValue (definition->unit, nimb::ui::text::tooltip (definition->tip));
        knob->setAccent (nimb::theme::spaceLight (0).key);
        addAndMakeVisible (*knob);
        // A compact knob is 148 by 60 and a vertical one 130 by 134, 8 px into its column: for
        // example, column 2 starts at x = 16 + 320 + 8 = 344.
        knob->setBounds (margin + column * columnWidth + 8, top, compact ? columnWidth - 12 : 130, compact ? 60 : 134);
        putInState (*knob, column);
        knobs.push_back (std::move (knob));
    }
}

void KnobStateBoard::putInState (nimb::ui::ExactKnob& knob, int state)
{
    auto& slider = knob.getSlider();
    auto* entry = knob.getEntry();

    switch (state)
    {
        case 1:
            // The flag that PreviewLook::isPointerEngaged reads.
            slider.getProperties().set ("previewHover", true);
            break;

        case 2:
        {
            // A real press and drag, left open: the knob shows what a user sees mid-drag.
            const auto centre = slider.getLocalBounds().getCentre().toFloat();
            slider.mouseDown (pressAt (slider, centre));
            // Dragged 40 px upward from the centre, and no mouseUp follows.
            slider.mouseDrag (pressAt (slider, centre.translated (0.0f, -40.0f)));
            break;
        }

        case 3:
            knob.setDormant (true, nimb::ui::text::dormantMessage (nimb::ui::text::Dormant::attack));
            break;

        case 4:
            entry->beginEdit();
            // The text is set without a change notification and left uncommitted, showing "12k" in
            // a compact knob and "62" in a vertical one.
            entry->getTextEditor().setText (knob.isCompact() ? "12k" : "62", false);
            break;

        case 5:
            entry->beginEdit();
            // Non-numeric text is committed, so the entry is left holding the rejected-entry
            // state.
            entry->getTextEditor().setText ("loud", false);
            entry->commitEdit();
            break;

        default:
            break;
    }
}

void KnobStateBoard::paint (juce::Graphics& g)
{
    g.fillAll (plexa::glass::glassBg);
    g.setColour (plexa::glass::textDim);
    g.setFont (plexa::brandFont (11.0f, true).withExtraKerningFactor (0.08f));

    for (int column = 0; column < columns; ++column)
    {
        const auto x = margin + column * columnWidth;
        // Captions are 20 px high, which leaves 8 px above the knobs; the second call repeats them
        // above the compact row at y = 16 + 28 + 140 = 184.
        g.drawText (stateNames[column], x, margin, columnWidth, captionHeight - 8, juce::Justification::centredLeft, false);
        g.drawText (stateNames[column], x, margin + captionHeight + verticalRowHeight, columnWidth, captionHeight - 8,
                    juce::Justification::centredLeft, false);
    }
}
