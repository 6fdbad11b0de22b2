#pragma once

#include "CompareSlots.h"
#include "ParameterTreeRebuilder.h"
#include "RecordedPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace nimb::session
{

// The state a host saves with its session: JUCE's binary XML block (magic,
// byte count, single-line UTF-8 XML with the default header, a closing zero)
// around a "NimbReverbState" root. Its attributes come in this order: "usingB"
// and "mixLock" ("1" or "0"), "kldrShownPreset" (only for a recorded program)
// and "kldrShownUserPreset" (only for a recorded user preset), both for the
// active slot; then, each only when set, "kldrShownModified" ("1": the active
// slot's settings had moved from its preset), and "kldrOtherSlotPreset",
// "kldrOtherSlotUserPreset" and "kldrOtherSlotModified", the same for the
// inactive slot. Its children are slot A's parameter set, then slot B's.
// A recorded user preset name longer than a preset's name can be is neither
// written nor read, so a saved block always stays within largestBlock.
// Sessions without the later attributes read as an unmodified active slot and
// an inactive slot that shows no preset.
inline constexpr const char* rootType = "NimbReverbState";

// No real session comes near this size; anything larger is refused unread.
inline constexpr int largestBlock = 1 << 20;

struct Document
{
    CompareSlots::Contents slots;
    RecordedPreset::Shown shown;      // the active slot's preset
    RecordedPreset::Shown otherShown; // the inactive slot's
};

void write (const Document& document, juce::MemoryBlock& destination);

// What a block read from a host holds once it has been checked and rebuilt.
struct Restored
{
    // Both slots, the flags and the recorded presets.
    std::optional<Document> document;
    // Or an older block holding a bare parameter set.
    std::optional<juce::ValueTree> parameterSet;
};

// Reads a block from a host. A block that is too large, is not binary XML or
// not UTF-8, carries any markup but elements after its XML declaration (a
// DOCTYPE, entities, comments, CDATA, processing instructions), a character
// reference cut short or naming no character, more markup or deeper nesting
// than a session ever needs, does not parse, or has any other layout
// gives neither form. Every parameter set that comes back has been rebuilt by
// `rebuilder`, its stored numbers read strictly.
Restored read (const void* data, int sizeInBytes, const ParameterTreeRebuilder& rebuilder);

// Whether read() would give either form for this block, by the same checks,
// without rebuilding anything: what a format's front answers a host that asks
// whether its block was taken.
bool isRestorable (const void* data, int sizeInBytes);

// The type of a parameter set element: the processor's parameter tree's type.
inline constexpr const char* parameterSetType = "PARAMETERS";

} // namespace nimb::session
