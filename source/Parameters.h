/*
 * Names the plug-in's parameters and the tables their choices show. The 27 fixed IDs plus the six
 * decay-band IDs built by decayBandId give numParameters' 33, which PresetBaseline uses as its
 * record size and checks against the processor's parameter count. The choice lists pair up by
 * index: each spaceNames entry with the spaceShort label in the same place, each syncNames entry
 * with its syncQuarters length, and decayBandNames with the band numbers. createLayout builds the
 * whole set for the processor's value tree.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The plug-in's automatable surface. IDs, order and ranges are stored in host
// sessions and preset files, so they never change.
namespace nimb::param
{
inline const juce::String space { "space" };
inline const juce::String decay { "decay" };
inline const juce::String size { "size" };
inline const juce::String predelay { "predelay" };
inline const juce::String predelaySync { "predelaySync" };
inline const juce::String bloom { "bloom" };
inline const juce::String diffusion { "diffusion" };
inline const juce::String modRate { "modRate" };
inline const juce::String modDepth { "modDepth" };
inline const juce::String earlyLate { "earlyLate" };
inline const juce::String era { "era" };
inline const juce::String freeze { "freeze" };
inline const juce::String lowCut { "lowCut" };
inline const juce::String highCut { "highCut" };
inline const juce::String loTone { "loTone" };
inline const juce::String hiTone { "hiTone" };
inline const juce::String duckAmount { "duckAmount" };
inline const juce::String duckAttack { "duckAttack" };
inline const juce::String duckRelease { "duckRelease" };
inline const juce::String nimbBloom { "nimbBloom" };
inline const juce::String nimbInterval { "nimbInterval" };
inline const juce::String nimbDecay { "nimbDecay" };
inline const juce::String nimbTone { "nimbTone" };
inline const juce::String width { "width" };
// Kept through preset loads while the MIX lock is on, and left out of PresetBaseline's comparison
// while it is.
inline const juce::String mix { "mix" };
inline const juce::String outTrim { "outTrim" };
// Never stored in user presets and never counted as a change from a preset; under LV2 it is not
// reported to the host as the bypass parameter.
inline const juce::String bypass { "bypass" };

constexpr int numDecayBands = 6;

// "decayBand0" to "decayBand5": every user of a band builds its ID this way.
juce::String decayBandId (int band);

inline const juce::StringArray spaceNames { "Hall", "Chamber", "Plate", "Room", "Ambience", "Cathedral", "Nonlin", "Nimb" };
inline const juce::StringArray eraNames { "Modern", "Classic", "Vintage" };
// Each entry maps by index to syncQuarters: index 7, 1/8D, is 0.75 of a quarter note, and Off is
// zero.
inline const juce::StringArray syncNames { "Off", "1/32", "1/16T", "1/16", "1/8T", "1/16D", "1/8", "1/8D", "1/4" };
inline const juce::StringArray intervalNames { "Octave Up", "Fifth Up", "Octave+Fifth", "Octave Down", "Detune" };
inline const juce::StringArray decayBandNames { "Decay Low", "Decay Low Mid", "Decay Mid", "Decay High Mid", "Decay High", "Decay Air" };

// Predelay length per predelaySync choice, in quarter notes.
inline constexpr std::array<float, 9> syncQuarters { 0.0f, 0.125f, 1.0f / 6.0f, 0.25f, 1.0f / 3.0f, 0.375f, 0.5f, 0.75f, 1.0f };

constexpr int numParameters = 33;

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace nimb::param

namespace nimb::theme
{
inline const juce::StringArray spaceShort { "HALL", "CHMB", "PLATE", "ROOM", "AMB", "CATH", "NONLIN", "NIMB" };
}
