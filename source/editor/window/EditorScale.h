#pragma once

namespace nimb::ui
{
/** The design size of the editor, in design pixels; every layout size is scaled from it. */
constexpr int designWidth = 1100;
constexpr int designHeight = 740;

/** The UI scale for a window of width × height: the smaller fit, held within 0.72 to 1.35. */
constexpr float uiScaleFor (int width, int height)
{
    const auto fit = (float) width / (float) designWidth < (float) height / (float) designHeight
                         ? (float) width / (float) designWidth
                         : (float) height / (float) designHeight;
    return fit > 1.35f ? 1.35f : (fit < 0.72f ? 0.72f : fit);
}
} // namespace nimb::ui
