// The CLAP module's entry point. It hands hosts the plug-ins made by the JUCE
// wrapper of clap-juce-extensions (whose own entry is renamed
// nimb_juce_clap_entry at build time), each behind a thin front that corrects
// two answers the wrapper gets wrong for this plug-in:
//
// - BYPASS is marked CLAP_PARAM_IS_BYPASS. A CLAP host then sets it from its
//   own bypass button instead of cutting the plug-in out, so the host's bypass
//   is our click-free crossfade to dry with the tail running on behind it, as
//   it is through VST3. Without the mark the two buttons would be unrelated.
// - The tail is endless while FREEZE holds it. The wrapper rounds the
//   processor's infinite tail to a sample count and gets 0; CLAP says endless
//   with any value from INT32_MAX up.
//
// The front shares the wrapped plug-in's plugin_data, so every call it passes
// on reaches the wrapper as if the host had called it directly.

#include "Parameters.h"

#include <clap/clap.h>

#include <cstdint>
#include <cstring>
#include <new>

extern "C" const clap_plugin_entry_t nimb_juce_clap_entry;

namespace
{
// The wrapper's ID for a parameter: the hash of its JUCE parameter ID.
clap_id clapIdOf (const juce::String& parameterId)
{
    return static_cast<clap_id> (parameterId.hashCode());
}

struct PluginFront
{
    clap_plugin plugin {}; // first: the host's pointer is the front's address
    const clap_plugin* wrapped = nullptr;
    const clap_plugin_params* wrappedParams = nullptr;
    const clap_plugin_tail* wrappedTail = nullptr;

    static PluginFront& of (const clap_plugin* plugin) { return *reinterpret_cast<PluginFront*> (const_cast<clap_plugin*> (plugin)); }
};

bool paramInfo (const clap_plugin* plugin, uint32_t index, clap_param_info* info)
{
    if (! PluginFront::of (plugin).wrappedParams->get_info (plugin, index, info))
        return false;

    if (info->id == clapIdOf (nimb::param::bypass))
        info->flags |= CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED;

    return true;
}

uint32_t paramCount (const clap_plugin* plugin) { return PluginFront::of (plugin).wrappedParams->count (plugin); }

bool paramValue (const clap_plugin* plugin, clap_id id, double* value)
{
    return PluginFront::of (plugin).wrappedParams->get_value (plugin, id, value);
}

bool paramValueToText (const clap_plugin* plugin, clap_id id, double value, char* text, uint32_t capacity)
{
    return PluginFront::of (plugin).wrappedParams->value_to_text (plugin, id, value, text, capacity);
}

bool paramTextToValue (const clap_plugin* plugin, clap_id id, const char* text, double* value)
{
    return PluginFront::of (plugin).wrappedParams->text_to_value (plugin, id, text, value);
}

void paramFlush (const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out)
{
    PluginFront::of (plugin).wrappedParams->flush (plugin, in, out);
}

constexpr clap_plugin_params paramsFront { paramCount, paramInfo, paramValue, paramValueToText, paramTextToValue, paramFlush };

uint32_t tailLength (const clap_plugin* plugin)
{
    auto& front = PluginFront::of (plugin);
    double freeze = 0.0;

    if (front.wrappedParams != nullptr && front.wrappedParams->get_value (plugin, clapIdOf (nimb::param::freeze), &freeze) && freeze > 0.5)
        return INT32_MAX;

    return front.wrappedTail->get (plugin);
}

constexpr clap_plugin_tail tailFront { tailLength };

// Extensions may be asked for only once the plug-in is initialised, so the
// front looks up the two it corrects there, on the host's main thread.
bool init (const clap_plugin* plugin)
{
    auto& front = PluginFront::of (plugin);
    if (! front.wrapped->init (plugin))
        return false;

    front.wrappedParams = static_cast<const clap_plugin_params*> (front.wrapped->get_extension (plugin, CLAP_EXT_PARAMS));
    front.wrappedTail = static_cast<const clap_plugin_tail*> (front.wrapped->get_extension (plugin, CLAP_EXT_TAIL));
    return true;
}

const void* extension (const clap_plugin* plugin, const char* id)
{
    const auto& front = PluginFront::of (plugin);

    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0 && front.wrappedParams != nullptr)
        return &paramsFront;

    if (std::strcmp (id, CLAP_EXT_TAIL) == 0 && front.wrappedTail != nullptr)
        return &tailFront;

    return front.wrapped->get_extension (plugin, id);
}

void destroy (const clap_plugin* plugin)
{
    auto* front = &PluginFront::of (plugin);
    front->wrapped->destroy (plugin);
    delete front;
}

const clap_plugin_factory* wrappedFactory()
{
    return static_cast<const clap_plugin_factory*> (nimb_juce_clap_entry.get_factory (CLAP_PLUGIN_FACTORY_ID));
}

uint32_t pluginCount (const clap_plugin_factory*) { return wrappedFactory()->get_plugin_count (wrappedFactory()); }

const clap_plugin_descriptor* pluginDescriptor (const clap_plugin_factory*, uint32_t index)
{
    return wrappedFactory()->get_plugin_descriptor (wrappedFactory(), index);
}

const clap_plugin* createPlugin (const clap_plugin_factory*, const clap_host* host, const char* pluginId)
{
    const auto* wrapped = wrappedFactory()->create_plugin (wrappedFactory(), host, pluginId);
    if (wrapped == nullptr)
        return nullptr;

    auto* front = new (std::nothrow) PluginFront();
    if (front == nullptr)
    {
        wrapped->destroy (wrapped);
        return nullptr;
    }

    front->wrapped = wrapped;
    front->plugin = *wrapped;
    front->plugin.init = init;
    front->plugin.get_extension = extension;
    front->plugin.destroy = destroy;
    return &front->plugin;
}

constexpr clap_plugin_factory factoryFront { pluginCount, pluginDescriptor, createPlugin };

bool entryInit (const char* path) { return nimb_juce_clap_entry.init (path); }

void entryDeinit() { nimb_juce_clap_entry.deinit(); }

const void* entryFactory (const char* id)
{
    if (std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0)
        return wrappedFactory() != nullptr ? &factoryFront : nullptr;

    return nimb_juce_clap_entry.get_factory (id);
}
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry { CLAP_VERSION_INIT, entryInit, entryDeinit, entryFactory };
