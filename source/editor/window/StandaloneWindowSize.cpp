/*
 * Keeps the Standalone window's last size as two text entries in the shared UI settings, width and
 * height each under its own key.
 */
#include "editor/window/StandaloneWindowSize.h"

namespace nimb::ui
{
std::optional<juce::Point<int>> StandaloneWindowSize::recall (const plexa::ui::Settings& settings)
{
    const auto width = settings.getText (widthKey, {}).getIntValue();
    const auto height = settings.getText (heightKey, {}).getIntValue();

    // A missing or unreadable entry parses as 0, so any side that is not positive means no size is
    // recalled.
    if (width <= 0 || height <= 0)
        return std::nullopt;

    return juce::Point<int> { width, height };
}

void StandaloneWindowSize::remember (plexa::ui::Settings& settings, juce::Point<int> size)
{
    juce::StringPairArray values;
    values.set (widthKey, juce::String (size.x));
    values.set (heightKey, juce::String (size.y));
    settings.setValues (values);
}
} // namespace nimb::ui
