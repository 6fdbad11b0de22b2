#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kalder
{
/** The maker's mark: a light stroked K with a sound arc beside it, on a transparent
    background, 256 px tall so it scales down crisply. Drawn once from a path and kept for the
    life of the process. Message thread only. */
const juce::Image& logo();
} // namespace kalder
