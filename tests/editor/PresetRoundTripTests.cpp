// A user preset loaded and saved again without a change writes the same values, and a value the
// preset lacks loads as the parameter's default exactly.

#include "PluginProcessor.h"
#include "presets/PresetAdapter.h"

#include <gtest/gtest.h>

namespace
{
using kalder::presets::Preset;

float storedValue (const Preset& preset, const std::string& id)
{
    for (const auto& [key, value] : preset.params)
        if (key == id)
            return value;

    return -1.0f;
}

// PREDELAY's skewed range cannot hold every normalised value: its default, 20 ms, read back one float
// step away after a load, so a preset saved again unchanged differed from the file it came from.
TEST (PresetRoundTrip, LoadingAndSavingAgainWritesTheSameValues)
{
    NimbReverbAudioProcessor processor;
    const auto adapter = processor.makeUserPresetAdapter();
    auto* predelay = processor.getParameterTree().getParameter ("predelay");
    int changed = 0;

    for (int i = 0; i <= 2000; ++i)
    {
        const auto plain = i == 0 ? 20.0f : 500.0f * (float) (i - 1) / 1999.0f;
        predelay->setValueNotifyingHost (predelay->convertTo0to1 (plain));
        const auto saved = kalder::presets::capturePreset (adapter, "trip");

        predelay->setValueNotifyingHost (0.9f);
        ASSERT_TRUE (kalder::presets::applyPreset (adapter, saved).ok());
        changed += kalder::presets::capturePreset (adapter, "trip") != saved;
    }

    EXPECT_EQ (changed, 0);

    // Moving the parameter after the load saves the new value.
    predelay->setValueNotifyingHost (0.5f);
    EXPECT_EQ (storedValue (kalder::presets::capturePreset (adapter, "trip"), "predelay"), predelay->getValue());
}

TEST (PresetRoundTrip, AMissingValueLoadsAndSavesAsTheDefaultExactly)
{
    NimbReverbAudioProcessor processor;
    const auto adapter = processor.makeUserPresetAdapter();
    auto& tree = processor.getParameterTree();

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.9f);

    ASSERT_TRUE (kalder::presets::applyPreset (adapter, { "Nrv1", "empty", {}, {} }).ok());
    EXPECT_NEAR (tree.getRawParameterValue ("predelay")->load(), 20.0f, 1.0e-4f);

    const auto saved = kalder::presets::capturePreset (adapter, "empty");
    for (const auto& [id, value] : saved.params)
    {
        if (id != "mix" || ! processor.isMixLocked())
        {
            EXPECT_EQ (value, tree.getParameter (id)->getDefaultValue()) << id;
        }
    }
}
} // namespace
