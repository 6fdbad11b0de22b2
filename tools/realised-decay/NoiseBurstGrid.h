#pragma once

// The live measure against the offline node measure of the same wet signal: after noise bursts
// for every decaying space, DECAY from 0.5 to 10 s, three contours and four rates (or, quick, at
// 48 kHz and DECAY 2 s only); and after the demo phrase at DECAY 2, 3 and 5 s.

#include <ostream>

namespace nimb::realised
{
/** A Markdown table, one row per setting; each setting's comparison goes to `progress`. */
void writeNoiseBurstGrid (std::ostream& table, std::ostream& progress, bool quick);

/** The comparison after the demo phrase for every decaying space at DECAY 2, 3 and 5 s. */
void writeDemoComparisons (std::ostream& out);
} // namespace nimb::realised
