/*
 * Keeps every control text as a UTF-8 literal and turns it into a juce::String on request.
 * Tooltips are found by key in one table. Space and era tips are found by position in two fixed
 * arrays. Dormant-knob messages come from a switch. Each lookup returns an empty string when
 * nothing matches, and every table text passes through utf8() so its dashes and signs survive the
 * conversion.
 */
#include "editor/controls/ControlTexts.h"

#include <array>
#include <utility>

namespace nimb::ui::text
{
namespace
{
// The texts carry em dashes, en dashes, minus and plus-minus signs: always read as UTF-8.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Holds one entry for each Tip enumerator, 37 in all. The declared size must equal the entry
// count: an extra entry fails to compile. tooltip() scans the table by key, so the order here only
// helps reading. A Tip with no entry reaches the assertion in tooltip().
constexpr std::array<std::pair<Tip, const char*>, 37> kTooltips { {
    { Tip::spaceSelector, "SPACE — picks the reverb engine; eight distinct algorithms, not presets of one. The machine re-lights per space" },
    { Tip::presetBox, "PRESETS — 43 factory settings in six banks, plus your own saved presets. LOCK keeps your mix while browsing" },
    { Tip::slotA, "A — switch to compare slot A" },
    { Tip::slotB, "B — switch to compare slot B" },
    { Tip::copy, "COPY — copy the active slot's settings to the other one" },
    { Tip::freeze, "FREEZE — fades input into the tail; early reflections remain live. Feedback spaces hold the existing tail; NONLIN closes input without infinite feedback. Tone, width and ducking stay live" },
    { Tip::bypass, "BYPASS — true bypass with a click-free crossfade" },
    { Tip::predelay, "PREDELAY — gap before the reverb starts; 0–500 ms. 20–80 ms keeps a vocal in front of the tail" },
    { Tip::size, "SIZE — scales the space's geometry; 50–200 %. Click-free while moving" },
    { Tip::decay, "DECAY — reverb time (RT60); 0.1–60 s. The contour on the display shapes it per band. Double-click resets" },
    { Tip::window, "WINDOW — NONLIN gate length; 0.1–1.2 s, scaled 0.5–2x by SIZE. A longer DECAY from another space is kept and plays as 1.2 s here" },
    { Tip::bloom, "BLOOM — density build-up; 0–100 %. Low speaks at once, high swells late like a large hall" },
    { Tip::slope, "SLOPE — tail envelope in NONLIN; reverse through gated to natural. DECAY sets the gate time" },
    { Tip::sync, "SYNC — locks predelay to the host tempo; Off to 1/4. Overrides the ms value when the host reports a tempo" },
    { Tip::diffusion, "DIFFUSION — echo density versus clarity; 0–100 %. Lower values leave more space between reflections." },
    { Tip::modRate, "MOD RATE — speed of tank modulation; 0.1–5 Hz. Stored in NONLIN, which has no modulated feedback tank." },
    { Tip::depth, "DEPTH — tank modulation excursion; 0–100 %. Stored in NONLIN; full FREEZE stops the modulation." },
    { Tip::earlyLate, "EARLY / LATE — reflection-to-tail balance; 0 % early, 100 % late. Early reflections remain live during FREEZE." },
    { Tip::regenSend, "REGEN SEND — signal sent into NIMB's pitched regeneration layer; 0–100 %." },
    { Tip::regenDecay, "REGEN DECAY — how strongly NIMB's pitched layer feeds itself; 0–100 %. Intervals accumulate on each pass." },
    { Tip::regenTone, "REGEN TONE — tilt within NIMB's regeneration path; −100 dark to +100 bright." },
    { Tip::interval, "INTERVAL — octave up, fifth up, octave plus fifth, octave down, or detune." },
    { Tip::textureTab, "Texture controls for the current space." },
    { Tip::nimbTab, "The pitched regeneration layer inside NIMB. Page selection does not change sound." },
    { Tip::duck, "DUCK — dry signal pushes the wet down; 0–100 % of 24 dB. The tail blooms back in the gaps" },
    { Tip::attack, "ATK — how fast ducking grabs; 1–100 ms" },
    { Tip::release, "REL — how fast the tail returns; 20–2000 ms" },
    { Tip::lowCut, "LOW CUT — high-passes the wet path; 20–1000 Hz, 20 = off. The classic send filter starts near 600 Hz" },
    { Tip::highCut, "HIGH CUT — low-passes the wet path; 1–20 kHz, 20 k = off. The classic send filter ends near 10 kHz" },
    { Tip::loTone, "LO TONE — wet low shelf at 150 Hz; ±12 dB" },
    { Tip::hiTone, "HI TONE — wet high shelf at 6 kHz; ±12 dB" },
    { Tip::eraSelector, "ERA — noise and mod character; MODERN clean and full-band, CLASSIC caps at 15 kHz, VINTAGE at 10 kHz, darker and grainier" },
    { Tip::width, "WIDTH — stereo width of the wet path; 0–200 %. Mono-compatible at every setting" },
    { Tip::mix, "MIX — dry/wet balance; 0–100 %. LOCK holds it through presets and A/B" },
    { Tip::output, "OUTPUT — output trim; ±24 dB" },
    { Tip::lock, "LOCK — keeps MIX where you set it when loading presets or comparing A/B" },
    { Tip::options, "OPTIONS — UI settings; tooltips, reduced effects, keyboard shortcuts" },
} };

// Position is the space selector's segment, 0 HALL to 7 NIMB. spaceTip() and spaceTips() rely on
// position alone, so reordering this table puts tips on the wrong segments.
constexpr std::array<const char*, 8> kSpaceTips {
    "HALL — wide, blooming concert hall; slow random-wander modulation",
    "CHAMBER — dense, transparent chamber; detuned chorus modulation",
    "PLATE — Dattorro plate; fast, bright, a pleasant metallic sheen",
    "ROOM — tight, reflection-forward room; short geometry",
    "AMBIENCE — air and glue; early-reflection-dominant, barely a tail",
    "CATHEDRAL — vast and dark; the longest lines, slowest modulation",
    "NONLIN — gated/reverse multitap, no feedback; DECAY sets the gate, BLOOM becomes SLOPE",
    "NIMB — the signature engine; a pitch-shifted regeneration layer blooms inside the tail",
};

// Position follows eraLabels (MODERN, CLASSIC, VINTAGE), which eraTip() and eraTips() rely on in
// the same way as the space tips.
constexpr std::array<const char*, 3> kEraTips {
    "MODERN — clean and colorless; full bandwidth",
    "CLASSIC — 15 kHz bandwidth cap, noisy modulation, extra HF absorption per pass",
    "VINTAGE — 10 kHz caps, darker grainier modulation, subtle level-keyed grain",
};

// Bounds-checked lookup. A negative or too-large index, such as 8 for the spaces or 3 for the
// eras, yields an empty string instead of reading past the array.
template <size_t N>
juce::String entryOf (const std::array<const char*, N>& table, int index)
{
    return index >= 0 && index < (int) N ? utf8 (table[(size_t) index]) : juce::String();
}

// Converts a whole table in order, so entry i of the result is segment i's tip. This lets a
// selector take all its tips in one call.
template <size_t N>
juce::StringArray allOf (const std::array<const char*, N>& table)
{
    juce::StringArray texts;

    for (auto* t : table)
        texts.add (utf8 (t));

    return texts;
}
} // namespace

// Linear scan over 37 entries, where the first entry with a matching key wins. The table is small
// and the call is made only when a tooltip is built, not per frame.
juce::String tooltip (Tip tip)
{
    for (const auto& [key, value] : kTooltips)
        if (key == tip)
            return utf8 (value);

    // Reached only when a Tip has no entry in the table. Debug builds stop here, and release
    // builds return an empty tooltip, so the control simply shows none.
    jassertfalse;
    return {};
}

juce::String spaceTip (int space) { return entryOf (kSpaceTips, space); }
juce::String eraTip (int era) { return entryOf (kEraTips, era); }
juce::StringArray spaceTips() { return allOf (kSpaceTips); }
juce::StringArray eraTips() { return allOf (kEraTips); }

// Each message is plain ASCII, so it is returned without the UTF-8 conversion. The switch has no
// default, which lets compilers that check enum switches warn when a new Dormant value lacks a
// case.
juce::String dormantMessage (Dormant reason)
{
    switch (reason)
    {
        case Dormant::predelaySync:       return "Host tempo sync is active. The manual predelay is retained.";
        case Dormant::attack:             return "Duck is zero. Attack is retained for the next active setting.";
        case Dormant::release:            return "Duck is zero. Release is retained for the next active setting.";
        case Dormant::bloomInPlate:       return "PLATE does not use the BLOOM control. The value is retained.";
        case Dormant::modulationInNonlin: return "NONLIN has no tank modulation. The value is retained.";
    }

    // Reached only for a value outside the enumerators, for example one cast from an integer; it
    // yields an empty message.
    return {};
}
} // namespace nimb::ui::text
