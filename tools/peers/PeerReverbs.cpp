/*
 * Hosts the Dragonfly reverbs as LV2 plug-ins so benchmarks can run them beside the plug-in. One
 * LV2 format lives for the whole run, and the list of installed plug-in descriptions is built from
 * it once, the first time any lookup needs it. `loadPeer` finds a peer's description by name,
 * creates the instance, forces a stereo-in, stereo-out layout and prepares it. Only then does it
 * set each control by its displayed name, and it returns the instance with a report of what the
 * plug-in accepted.
 */
#include "peers/PeerReverbs.h"

namespace nimb::peers
{
namespace
{
// One LV2 world for the whole run: scanning the system's bundles is slow, and
// the format's resource folder must outlive every instance made from it.
juce::LV2PluginFormat& lv2Format()
{
    static juce::LV2PluginFormat format;
    return format;
}

// The format loads the system's default LV2 folders when it is made, so an
// empty search path lists them without loading every bundle a second time.
const juce::OwnedArray<juce::PluginDescription>& installedPlugins()
{
    // The lambda runs once, at the first call, and every later call reuses the same list.
    static const auto plugins = [] {
        auto& format = lv2Format();
        auto found = std::make_unique<juce::OwnedArray<juce::PluginDescription>>();
        // Each identifier the search returns is expanded into all the plug-in types it holds,
        // appended to the one list.
        for (const auto& identifier : format.searchPathsForPlugins ({}, true, false))
            format.findAllTypesForFile (*found, identifier);
        return found;
    }();
    return *plugins;
}

// The first installed plug-in whose own name matches exactly wins; null when none does, which
// `loadPeer` reports as not installed.
const juce::PluginDescription* findByName (const juce::String& pluginName)
{
    for (const auto* description : installedPlugins())
        if (description->name == pluginName)
            return description;
    return nullptr;
}

// The comparison is exact and case-sensitive, against the name as the plug-in gives it at up to
// 256 characters, so a setting must use the plug-in's spelling.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (256) == name)
            return parameter;
    return nullptr;
}

// Every setting adds one entry to the report, in order, so a control the plug-in lacks shows up as
// NOT FOUND instead of vanishing.
juce::String applySettings (juce::AudioProcessor& processor, const std::vector<PeerSetting>& settings)
{
    juce::StringArray applied;
    for (const auto& setting : settings)
    {
        auto* parameter = findParameter (processor, setting.name);
        if (parameter == nullptr)
        {
            applied.add (setting.name + " NOT FOUND");
            continue;
        }
        // The text is parsed in the control's own units and then read back, so the report shows
        // the value the plug-in settled on rather than the one asked for.
        parameter->setValueNotifyingHost (parameter->getValueForText (setting.value));
        // `trimEnd` drops the trailing space left when the control has no unit label.
        applied.add ((setting.name + " = " + parameter->getCurrentValueAsText() + " " + parameter->getLabel()).trimEnd());
    }
    return applied.joinIntoString (", ");
}
} // namespace

const std::vector<PeerReverb>& dragonflyReverbs()
{
    static const std::vector<PeerReverb> reverbs {
        { "DragonflyHall", "Dragonfly Hall Reverb", { { "Dry Level", "0" }, { "Late Level", "100" }, { "Decay", "2" } } },
        { "DragonflyRoom", "Dragonfly Room Reverb", { { "Dry Level", "0" }, { "Late Level", "100" }, { "Decay", "2" } } },
        { "DragonflyPlate", "Dragonfly Plate Reverb", { { "Dry Level", "0" }, { "Wet Level", "100" }, { "Decay", "2" } } },
    };
    return reverbs;
}

// Each failed step returns a null instance with the reason, so callers only need to check
// `instance`.
LoadedPeer loadPeer (const PeerReverb& peer, double sampleRate, int blockSize)
{
    const auto* description = findByName (peer.pluginName);
    if (description == nullptr)
        return { nullptr, peer.pluginName + " is not installed (Debian package dragonfly-reverb-lv2)" };

    juce::String error;
    auto instance = lv2Format().createInstanceFromDescription (*description, sampleRate, blockSize, error);
    if (instance == nullptr)
        return { nullptr, peer.pluginName + " did not load: " + error };

    instance->enableAllBuses();
    const auto stereo = juce::AudioChannelSet::stereo();
    if (! instance->setBusesLayout ({ { stereo }, { stereo } }))
        return { nullptr, peer.pluginName + " does not run stereo to stereo" };

    // Settings are applied after `prepareToPlay`, so preparing cannot undo them.
    instance->prepareToPlay (sampleRate, blockSize);
    auto report = peer.pluginName + ": " + applySettings (*instance, peer.settings);
    return { std::move (instance), report };
}
} // namespace nimb::peers
