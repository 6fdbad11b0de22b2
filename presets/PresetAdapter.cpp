/*
 * Ties a plug-in's parameters to the preset store. capturePreset records the covered parameters
 * and extras into a Preset, and saveCurrentAs stores it. applyPreset pushes a Preset back into the
 * host, and loadAndApply reads one from disk first. Each operation builds a fresh Store from the
 * Adapter, and coveredParameters picks the same parameter indices for saving and loading.
 */
#include "presets/PresetAdapter.h"

#include "presets/NearestFloat.h"
#include "presets/PresetFolders.h"
#include "presets/PresetFormat.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kalder::presets
{

Store Adapter::makeStore() const
{
    // An empty directories list falls back to the product's default folders, which are themselves
    // empty for an unusable product name.
    return { productCode, directories.empty() ? defaultUserPresetDirectories (productName) : directories };
}

std::vector<std::size_t> coveredParameters (const Adapter& adapter)
{
    std::vector<std::size_t> covered;
    if (adapter.parameters == nullptr)
        return covered;

    const auto all = adapter.parameters->parameters();
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        const auto& parameter = all[i];
        const bool excluded = std::find (adapter.excludedIds.begin(), adapter.excludedIds.end(), parameter.id)
                              != adapter.excludedIds.end();
        if (! parameter.isBypass && ! excluded && detail::isValidParameterId (parameter.id))
            covered.push_back (i);
    }
    return covered;
}

Preset capturePreset (const Adapter& adapter, const std::string& name)
{
    Preset preset;
    preset.product = adapter.productCode;
    preset.name = name;
    if (adapter.parameters != nullptr)
    {
        const auto all = adapter.parameters->parameters();
        for (const auto index : coveredParameters (adapter))
            preset.params.emplace_back (all[index].id, adapter.parameters->currentValue (index));
    }
    if (adapter.writeExtras)
        adapter.writeExtras (preset);
    return preset;
}

PresetResult saveCurrentAs (const Adapter& adapter, const std::string& name, bool overwrite)
{
    return adapter.makeStore().save (capturePreset (adapter, name), overwrite);
}

float detail::valueReadingBackAs (float target, const std::function<float (float)>& roundTrip)
{
    // Only a value whose round trip is exactly equal to target is accepted, searching four steps
    // each way, with target itself as the fallback.
    return nearestFloatWhere (target, 4, [&] (float v) { return roundTrip (v) == target; }).value_or (target);
}

PresetResult applyPreset (const Adapter& adapter, const Preset& preset)
{
    auto* host = adapter.parameters;
    // A null host skips the thread check, and covered is then empty, so nothing is set.
    if (host != nullptr && ! host->isMessageThread())
        return PresetResult::failure (kWrongThread, "Presets must be loaded from the plugin window.");

    std::unordered_map<std::string, float> stored;
    // emplace keeps the first value when an id appears twice in the preset.
    for (const auto& [id, value] : preset.params)
        stored.emplace (id, value);

    if (adapter.beforeLoad)
        adapter.beforeLoad();

    const auto all = host != nullptr ? host->parameters() : std::vector<ParameterHost::Parameter> {};
    for (const auto index : coveredParameters (adapter))
    {
        const auto& parameter = all[index];
        if (adapter.skipOnLoad && adapter.skipOnLoad (parameter.id))
            continue;

        const auto found = stored.find (parameter.id);
        const bool usable = found != stored.end() && std::isfinite (found->second);
        // Missing, NaN or infinite values fall back to the default, and every value is clamped
        // into the normalised range: 1.3 becomes 1.0.
        const auto target = std::clamp (usable ? found->second : parameter.defaultValue, 0.0f, 1.0f);
        // Only ranged parameters need the search; the host receives both the target and the
        // adjusted value.
        const auto value = parameter.isRanged
                               ? detail::valueReadingBackAs (target, [&] (float v) { return host->roundTrip (index, v); })
                               : target;
        host->setLoadedValue (index, target, value);
    }

    if (adapter.readExtras)
        adapter.readExtras (preset);
    if (adapter.afterLoad)
        adapter.afterLoad();
    return PresetResult::success();
}

PresetResult loadAndApply (const Adapter& adapter, const Entry& entry, Preset& loaded)
{
    // A failed load is returned unchanged and nothing is applied.
    if (auto result = adapter.makeStore().load (entry.path, loaded); ! result.ok())
        return result;
    return applyPreset (adapter, loaded);
}

} // namespace kalder::presets
