#pragma once

#include <juce_graphics/juce_graphics.h>

// The toolkit's fixed colours (ARGB). Every surface of a plexa interface is painted from
// these; accent and light colours are not part of the palette and arrive as arguments.

namespace plexa::colours
{
inline const juce::Colour background  { 0xff060709 };
inline const juce::Colour panel       { 0xff111317 };
inline const juce::Colour panelRaised { 0xff1d2229 };
inline const juce::Colour line        { 0xff38424c };
inline const juce::Colour text        { 0xffdde3e8 };
inline const juce::Colour textBright  { 0xfff8fbff };
inline const juce::Colour textDim     { 0xff8a9099 };
inline const juce::Colour accent      { 0xffff4a2b };
inline const juce::Colour accentWarm  { 0xffff7d57 };
inline const juce::Colour accentAmber { 0xffffb06b };
inline const juce::Colour accentDeep  { 0xffff6d52 };
} // namespace plexa::colours

namespace plexa::glass
{
inline const juce::Colour field       { 0xff050608 };
inline const juce::Colour glassBg     { 0xff0b0d11 };
inline const juce::Colour bar         { 0xff14161c };
inline const juce::Colour chip        { 0xff1b1f26 };
inline const juce::Colour chipHi      { 0xff242933 };
inline const juce::Colour line        { 0xff272c35 };
inline const juce::Colour lineSoft    { 0xff1a1e25 };
inline const juce::Colour textHi      { 0xfff2f5f8 };
inline const juce::Colour textMid     { 0xffc4cad3 };
inline const juce::Colour textDim     { 0xff79818c };
inline const juce::Colour textFaint   { 0xff4e555f };
inline const juce::Colour textOnLight { 0xff0b0d11 };
inline const juce::Colour meterLo     { 0xff23384f };
inline const juce::Colour meterHi     { 0xff86d4f2 };
inline const juce::Colour meterPeak   { 0xffc6d6e4 };
inline const juce::Colour meterTrack  { 0xff10141a };
inline const juce::Colour waveLo      { 0xff141c28 };
inline const juce::Colour waveHi      { 0xff32475f };
} // namespace plexa::glass

namespace plexa::theme::meter
{
inline const juce::Colour rms   { 0xff45e6a5 };
inline const juce::Colour track { 0xff0b0e12 };
// Defined after plexa::colours::line in this header, so the base is already initialised.
inline const juce::Colour tick = plexa::colours::line.withAlpha ((juce::uint8) 0x73);
} // namespace plexa::theme::meter

namespace plexa::theme::graph
{
inline const juce::Colour grid      = plexa::colours::line.withAlpha ((juce::uint8) 0x2e);
inline const juce::Colour gridZero  = plexa::colours::line.withAlpha ((juce::uint8) 0x57);
inline const juce::Colour curve     { 0xff55d6ff };
inline const juce::Colour curveFill { 0x4755d6ff };
inline const juce::Colour backdrop  { 0x2e000000 };
} // namespace plexa::theme::graph

namespace plexa::theme::accentFamily
{
inline const juce::Colour eq         { 0xff55d6ff };
inline const juce::Colour modulation { 0xffb98cff };
} // namespace plexa::theme::accentFamily
