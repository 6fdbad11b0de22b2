/*
 * Checks the processor's user-preset adapter from end to end. A preset captured from one processor
 * holds every parameter except bypass. Applying it to a second processor copies decay, while MIX
 * follows that processor's mix lock.
 */
#include "PluginProcessor.h"
#include "presets/PresetAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Returns the normalised 0..1 value. The ID must exist in the tree, because the parameter pointer
// is dereferenced without a check.
float valueOf (NimbReverbAudioProcessor& processor, const char* id)
{
    return processor.getParameterTree().getParameter (id)->getValue();
}

// Scans the captured id/value pairs in order and is true at the first pair whose ID matches.
bool captures (const kalder::presets::Preset& preset, const std::string& id)
{
    return std::any_of (preset.params.begin(), preset.params.end(), [&] (const auto& p) { return p.first == id; });
}
} // namespace

// Presets carry every parameter but bypass, and a load keeps MIX exactly
// while the MIX lock is on.
TEST (UserPresetAdapter, StoresAllButBypassAndHonoursTheMixLock)
{
    NimbReverbAudioProcessor source, target;
    source.getParameterTree().getParameter ("mix")->setValueNotifyingHost (0.1f);
    source.getParameterTree().getParameter ("decay")->setValueNotifyingHost (0.8f);

    const auto adapter = source.makeUserPresetAdapter();
    EXPECT_EQ (adapter.productCode, "Nrv1");
    EXPECT_EQ (adapter.productName, "Nimb Reverb");
    const auto preset = kalder::presets::capturePreset (adapter, "Snapshot");
    // The count is one fewer than the processor's parameters because bypass is left out. The cast
    // lines up the signed parameter count with size().
    EXPECT_EQ (preset.params.size(), static_cast<size_t> (source.getParameters().size() - 1));
    EXPECT_FALSE (captures (preset, "bypass"));
    EXPECT_TRUE (captures (preset, "mix"));

    for (const bool locked : { true, false })
    {
        // Target MIX is reset to 0.6 before each pass, so the locked pass has a value distinct
        // from the source's 0.1 to keep.
        target.getParameterTree().getParameter ("mix")->setValueNotifyingHost (0.6f);
        target.setMixLock (locked);
        ASSERT_TRUE (kalder::presets::applyPreset (target.makeUserPresetAdapter(), preset).ok());
        EXPECT_FLOAT_EQ (valueOf (target, "decay"), valueOf (source, "decay"));
        EXPECT_FLOAT_EQ (valueOf (target, "mix"), locked ? 0.6f : valueOf (source, "mix")) << "locked " << locked;
    }
}
