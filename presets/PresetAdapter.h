#pragma once

#include "presets/Preset.h"
#include "presets/PresetParameterHost.h"
#include "presets/PresetResult.h"
#include "presets/PresetStore.h"

#include <functional>
#include <string>
#include <vector>

namespace kalder::presets
{

// Connects the shared preset code to one plug-in. The plug-in fills it in;
// every preset operation builds its Store from it afresh.
struct Adapter
{
    ParameterHost* parameters = nullptr;
    std::string productCode;              // written into and required from every file
    std::string productName;              // names the product's preset folder
    std::vector<std::string> excludedIds; // never saved or loaded
    std::function<void()> beforeLoad;
    std::function<void()> afterLoad;
    std::function<bool (const std::string& id)> skipOnLoad; // true keeps the parameter's value on load
    std::function<void (Preset&)> writeExtras;
    std::function<void (const Preset&)> readExtras;
    std::vector<std::string> directories; // empty: the user's default preset folders

    Store makeStore() const;
};

// Indices of the parameters that presets save and load, in processor order:
// those with a usable string ID that are neither bypass nor excluded.
std::vector<std::size_t> coveredParameters (const Adapter& adapter);

// The current settings as a preset of the given name (as typed).
Preset capturePreset (const Adapter& adapter, const std::string& name);

// Captures the current settings and stores them under the name.
PresetResult saveCurrentAs (const Adapter& adapter, const std::string& name, bool overwrite);

// Sets every covered parameter from the preset: stored values where it has
// them, defaults where it has none, and leaves alone what skipOnLoad keeps.
// Must run on the message thread.
PresetResult applyPreset (const Adapter& adapter, const Preset& preset);

// Loads a listed preset and applies it; loaded receives what was read.
PresetResult loadAndApply (const Adapter& adapter, const Entry& entry, Preset& loaded);

namespace detail
{
// The value to set so that the parameter reads back exactly target: target
// itself when it survives the trip through the plain range, else the nearest
// float within four steps either way that does, else target.
float valueReadingBackAs (float target, const std::function<float (float)>& roundTrip);
} // namespace detail

} // namespace kalder::presets
