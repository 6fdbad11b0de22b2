#pragma once

#include "ui/Settings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace nimb::ui
{
/** The Standalone application's window keeps its size from one run to the next. Its wrapper restores the
    window's place only, and every plug-in host keeps an editor's size itself; the application's last size
    lives in the shared UI settings. */
struct StandaloneWindowSize
{
    static bool appliesTo (const juce::AudioProcessor& processor) noexcept
    {
        return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    }

    static std::optional<juce::Point<int>> recall (const plexa::ui::Settings& settings);
    static void remember (plexa::ui::Settings& settings, juce::Point<int> size);

    static constexpr const char* widthKey = "standaloneWidth";
    static constexpr const char* heightKey = "standaloneHeight";
};
} // namespace nimb::ui
