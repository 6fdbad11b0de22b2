/*
 * Holds the editor's knob tables: for each panel, a list of KnobDefinition giving parameter ID,
 * label, unit, feel and tooltip. The feels come from a few helpers that fix common settings.
 * findKnobDefinition searches the four tables in turn. knobValueFormatOf uses the unit found there
 * so that other displays format a setting as its knob does.
 */
#include "editor/controls/KnobDefinitions.h"

#include <cmath>

namespace nimb::ui
{
namespace
{
using Mode = plexa::ui::FeelSpec::Mode;
using text::Tip;

// Every feel made here resets on double click, uses a fine-drag scale of 0.1 and a snap tolerance
// of 0.15, and puts any detent at 0. snapGrid and detentRadius stay 0 for callers that pass none.
plexa::ui::FeelSpec feelOf (Mode mode, double step, double fineStep, double origin, double defaultValue,
                            double snapGrid = 0.0, double detentRadius = 0.0)
{
    plexa::ui::FeelSpec feel;
    feel.mode = mode;
    feel.step = step;
    feel.fineStep = fineStep;
    feel.origin = origin;
    feel.fineDragScale = 0.1;
    feel.snapGrid = snapGrid;
    feel.snapTolerance = 0.15;
    feel.detentValue = 0.0;
    feel.detentRadius = detentRadius;
    feel.resetOnDoubleClick = true;
    feel.defaultValue = defaultValue;
    return feel;
}

// Percent knobs step by 5 and, fine, by 1; only the default differs.
plexa::ui::FeelSpec percentFeel (double defaultValue) { return feelOf (Mode::linear, 5.0, 1.0, 0.0, defaultValue); }

// Decibel knobs step by half a decibel, snap to whole ones while dragged and catch at 0 dB.
plexa::ui::FeelSpec decibelFeel() { return feelOf (Mode::linear, 0.5, 0.1, 0.0, 0.0, 1.0, 0.35); }

// The cut knobs step in semitones (fine: tenths) on a grid anchored at 440 Hz.
plexa::ui::FeelSpec semitoneFeel (double defaultValue)
{
    // In ratio mode the steps are factors: 2^(1/12) ≈ 1.0595 is a semitone and 2^(1/120) ≈ 1.0058
    // a tenth of one. For example, 440 Hz × 1.0595 ≈ 466.2 Hz.
    return feelOf (Mode::ratio, std::pow (2.0, 1.0 / 12.0), std::pow (2.0, 1.0 / 120.0), 440.0, defaultValue);
}
} // namespace

const std::vector<KnobDefinition>& heroKnobDefinitions()
{
    // A function-local static is built once on first call and lives until exit, so the pointers
    // findKnobDefinition returns stay valid.
    static const std::vector<KnobDefinition> definitions {
        { "predelay", "PREDELAY", " ms", feelOf (Mode::proportional, 0.02, 0.005, 0.0, 20.0), Tip::predelay },
        { "size", "SIZE", " %", percentFeel (100.0), Tip::size },
        { "decay", "DECAY", " s", feelOf (Mode::ratio, 1.1, 1.02, 1.0, 2.0), Tip::decay },
        { "bloom", "BLOOM", " %", percentFeel (50.0), Tip::bloom },
    };
    return definitions;
}

const std::vector<KnobDefinition>& upperStripKnobDefinitions()
{
    static const std::vector<KnobDefinition> definitions {
        { "duckAmount", "DUCK", " %", percentFeel (0.0), Tip::duck },
        { "duckAttack", "ATK", " ms", feelOf (Mode::ratio, 1.1, 1.02, 1.0, 10.0), Tip::attack },
        { "duckRelease", "REL", " ms", feelOf (Mode::ratio, 1.1, 1.02, 1.0, 400.0), Tip::release },
        { "lowCut", "LOW CUT", " Hz", semitoneFeel (20.0), Tip::lowCut },
        { "highCut", "HIGH CUT", " Hz", semitoneFeel (20000.0), Tip::highCut },
        { "loTone", "LO TONE", " dB", decibelFeel(), Tip::loTone },
        { "hiTone", "HI TONE", " dB", decibelFeel(), Tip::hiTone },
    };
    return definitions;
}

const std::vector<KnobDefinition>& bottomStripKnobDefinitions()
{
    static const std::vector<KnobDefinition> definitions {
        { "width", "WIDTH", " %", percentFeel (100.0), Tip::width },
        { "mix", "MIX", " %", percentFeel (25.0), Tip::mix },
        { "outTrim", "OUTPUT", " dB", decibelFeel(), Tip::output },
    };
    return definitions;
}

const std::vector<KnobDefinition>& cardKnobDefinitions()
{
    // These units have no leading space; the knob trims every unit, so inside a knob "%" and " %"
    // read the same. REGEN TONE has no unit at all.
    static const std::vector<KnobDefinition> definitions {
        { "diffusion", "DIFFUSION", "%", percentFeel (75.0), Tip::diffusion },
        { "modRate", "MOD RATE", "Hz", feelOf (Mode::ratio, 1.12, 1.025, 1.0, 0.6), Tip::modRate },
        { "modDepth", "DEPTH", "%", percentFeel (35.0), Tip::depth },
        { "earlyLate", "EARLY / LATE", "%", percentFeel (65.0), Tip::earlyLate },
        { "nimbBloom", "REGEN SEND", "%", percentFeel (25.0), Tip::regenSend },
        { "nimbDecay", "REGEN DECAY", "%", percentFeel (40.0), Tip::regenDecay },
        { "nimbTone", "REGEN TONE", "", percentFeel (0.0), Tip::regenTone },
    };
    return definitions;
}
const KnobDefinition* findKnobDefinition (const juce::String& parameterId)
{
    // Hero, upper strip, bottom strip, then card: the first definition whose ID matches wins.
    for (const auto* definitions : { &heroKnobDefinitions(), &upperStripKnobDefinitions(),
                                     &bottomStripKnobDefinitions(), &cardKnobDefinitions() })
        for (const auto& definition : *definitions)
            if (parameterId == definition.parameterId)
                return &definition;

    // Reached for any ID that none of the 21 definitions holds.
    return nullptr;
}

KnobValueFormat knobValueFormatOf (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                   double displayCap)
{
    const auto* definition = findKnobDefinition (parameterId);
    // An unknown ID gives an empty unit. The parameter pointer is passed as the tree returns it,
    // as ExactKnob passes its own.
    return knobValueFormatFor (tree.getParameter (parameterId), definition != nullptr ? definition->unit : "", displayCap);
}
} // namespace nimb::ui
