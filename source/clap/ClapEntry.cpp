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
//   with any value from INT32_MAX up. Hosts ask for the tail from the audio
//   thread too, where the wrapper allows no parameter reads, so the front
//   keeps FREEZE's state itself, from the parameter events that pass through
//   it both ways and from state loads.
//
// - The window's resize hints: it resizes both ways at the editor's aspect
//   ratio. The wrapper offers none, and a host that sizes the window from its
//   own frame (qtractor) then leaves the frame fixed.
// - A size the host asks for follows the side it moved most. The wrapper
//   derives the width from the height alone, so a frame dragged sideways
//   snapped back to its width.
//
// and refuses what the wrapper would take without a word:
//
// - A value that is not a number (NaN or infinite) in a host's parameter
//   event is dropped before the wrapper sees it, and a text that is neither a
//   number nor the parameter's own text for a value is not turned into one.
// - state.load reads at most what a session can hold, answers false for a
//   block the plug-in would refuse (leaving the plug-in as it was), and
//   state.save never hands the host a block the plug-in would refuse.
//
// The front shares the wrapped plug-in's plugin_data, so every call it passes
// on reaches the wrapper as if the host had called it directly.

#include "Parameters.h"
#include "SessionState.h"
#include "editor/window/EditorScale.h"
#include "toolkit/ui/ParseNumber.h"

#include <clap/clap.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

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
    const clap_plugin_state* wrappedState = nullptr;
    const clap_plugin_gui* wrappedGui = nullptr;
    clap_plugin_gui gui {}; // the wrapper's, with the resize hints
    decltype (clap_plugin::process) wrappedProcess = nullptr;
    std::atomic<bool> frozen { false };

    static PluginFront& of (const clap_plugin* plugin) { return *reinterpret_cast<PluginFront*> (const_cast<clap_plugin*> (plugin)); }

    // Read on the main thread only, where the wrapper allows it.
    void readFreezeFromPlugin()
    {
        double value = 0.0;
        if (wrappedParams != nullptr && wrappedParams->get_value (&plugin, clapIdOf (nimb::param::freeze), &value))
            frozen.store (value > 0.5);
    }
};

const clap_id freezeId = clapIdOf (nimb::param::freeze);

bool isParameterValue (const clap_event_header* event)
{
    return event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE;
}

// A parameter event whose number is not one: the wrapper would store it.
bool carriesNoNumber (const clap_event_header* event)
{
    if (event->space_id != CLAP_CORE_EVENT_SPACE_ID)
        return false;
    if (event->type == CLAP_EVENT_PARAM_VALUE)
        return ! std::isfinite (reinterpret_cast<const clap_event_param_value*> (event)->value);
    if (event->type == CLAP_EVENT_PARAM_MOD)
        return ! std::isfinite (reinterpret_cast<const clap_event_param_mod*> (event)->amount);
    return false;
}

// The last FREEZE value among these events, if any.
void followFreeze (PluginFront& front, const clap_event_header* event)
{
    if (event != nullptr && isParameterValue (event))
    {
        const auto* value = reinterpret_cast<const clap_event_param_value*> (event);
        if (value->param_id == freezeId)
            front.frozen.store (value->value > 0.5);
    }
}

// The host's input events without those that carry no number, in their
// order. Lives on the stack of one process or flush call: no allocation, and
// the wrapper's in-order reading costs one pass.
class CheckedInputEvents
{
public:
    CheckedInputEvents (const clap_input_events* hostEvents, PluginFront& frontToUse) : original (hostEvents), front (frontToUse)
    {
        const auto total = original != nullptr ? original->size (original) : 0;
        for (uint32_t i = 0; i < total; ++i)
        {
            const auto* event = original->get (original, i);
            if (event == nullptr || carriesNoNumber (event))
                continue;
            ++count;
            followFreeze (front, event);
        }
        allPass = count == total;
    }

    const clap_input_events* list() const { return &events; }

private:
    static const CheckedInputEvents& of (const clap_input_events* list) { return *static_cast<const CheckedInputEvents*> (list->ctx); }

    static uint32_t size (const clap_input_events* list) { return of (list).count; }

    static const clap_event_header* get (const clap_input_events* list, uint32_t index)
    {
        auto& self = const_cast<CheckedInputEvents&> (of (list));
        if (self.allPass)
            return self.original->get (self.original, index);
        if (index >= self.count)
            return nullptr;

        if (index < self.cursorIndex)
            self.cursorIndex = self.cursorOriginal = 0;
        for (;; ++self.cursorOriginal)
        {
            const auto* event = self.original->get (self.original, self.cursorOriginal);
            if (event == nullptr || carriesNoNumber (event))
                continue;
            if (self.cursorIndex == index)
                return event;
            ++self.cursorIndex;
        }
    }

    const clap_input_events* original;
    PluginFront& front;
    uint32_t count = 0, cursorIndex = 0, cursorOriginal = 0;
    bool allPass = true;
    clap_input_events events { this, size, get };
};

// The plug-in's output events on their way to the host, watched for FREEZE:
// the editor, a restore or a program change move it from the plug-in's side.
class WatchedOutputEvents
{
public:
    WatchedOutputEvents (const clap_output_events* hostEvents, PluginFront& frontToUse) : original (hostEvents), front (frontToUse) {}

    const clap_output_events* list() const { return original != nullptr ? &events : nullptr; }

private:
    static bool tryPush (const clap_output_events* list, const clap_event_header* event)
    {
        const auto& self = *static_cast<const WatchedOutputEvents*> (list->ctx);
        const bool pushed = self.original->try_push (self.original, event);
        if (pushed)
            followFreeze (self.front, event);
        return pushed;
    }

    const clap_output_events* original;
    PluginFront& front;
    clap_output_events events { this, tryPush };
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
    if (! std::isfinite (value))
        return false;
    return PluginFront::of (plugin).wrappedParams->value_to_text (plugin, id, value, text, capacity);
}

std::string textFor (const clap_plugin* plugin, clap_id id, double value)
{
    char text[CLAP_NAME_SIZE] {};
    if (! PluginFront::of (plugin).wrappedParams->value_to_text (plugin, id, value, text, sizeof (text)))
        return {};
    text[sizeof (text) - 1] = 0;
    return text;
}

bool isPlainNumber (const juce::String& text) { return plexa::ui::parseNumberWithSuffix (text, {}).has_value(); }

// The wrapper turns any text into a value (JUCE reads "abc" as 0, the
// minimum). A text is taken only when it is what the parameter shows for the
// value it reads as (a choice, a switch, a number as shown), or a plain number
// for a parameter shown as numbers.
bool paramTextToValue (const clap_plugin* plugin, clap_id id, const char* text, double* value)
{
    double parsed = 0.0;
    if (text == nullptr || ! PluginFront::of (plugin).wrappedParams->text_to_value (plugin, id, text, &parsed) || ! std::isfinite (parsed))
        return false;

    const auto typed = juce::String::fromUTF8 (text).trim();
    const auto shown = juce::String::fromUTF8 (textFor (plugin, id, parsed).c_str()).trim();
    if (typed.isEmpty() || ! (typed.equalsIgnoreCase (shown) || (isPlainNumber (typed) && isPlainNumber (shown))))
        return false;

    *value = parsed;
    return true;
}

void paramFlush (const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out)
{
    auto& front = PluginFront::of (plugin);
    const CheckedInputEvents checkedIn (in, front);
    const WatchedOutputEvents watchedOut (out, front);
    front.wrappedParams->flush (plugin, checkedIn.list(), watchedOut.list());
}

constexpr clap_plugin_params paramsFront { paramCount, paramInfo, paramValue, paramValueToText, paramTextToValue, paramFlush };

uint32_t tailLength (const clap_plugin* plugin)
{
    auto& front = PluginFront::of (plugin);
    return front.frozen.load() ? INT32_MAX : front.wrappedTail->get (plugin);
}

constexpr clap_plugin_tail tailFront { tailLength };

clap_process_status process (const clap_plugin* plugin, const clap_process* context)
{
    auto& front = PluginFront::of (plugin);
    if (context == nullptr)
        return front.wrappedProcess (plugin, context);

    const CheckedInputEvents checkedIn (context->in_events, front);
    const WatchedOutputEvents watchedOut (context->out_events, front);
    auto checked = *context;
    checked.in_events = checkedIn.list();
    checked.out_events = watchedOut.list();
    return front.wrappedProcess (plugin, &checked);
}

// A host stream read up to one byte past the largest session, so a longer one
// is refused without reading it all; nothing when the stream fails.
std::optional<std::vector<char>> readBoundedBlock (const clap_istream* stream)
{
    std::vector<char> block;
    char chunk[4096];
    while (true)
    {
        const auto wanted = std::min<std::size_t> (sizeof (chunk), static_cast<std::size_t> (nimb::session::largestBlock) + 1 - block.size());
        const auto got = stream->read (stream, chunk, wanted);
        if (got < 0 || got > static_cast<int64_t> (wanted))
            return std::nullopt;
        if (got == 0)
            return block;
        block.insert (block.end(), chunk, chunk + got);
        if (block.size() > static_cast<std::size_t> (nimb::session::largestBlock))
            return std::nullopt;
    }
}

struct MemoryInput
{
    const std::vector<char>& bytes;
    std::size_t position = 0;

    static int64_t read (const clap_istream* stream, void* buffer, uint64_t size)
    {
        auto& self = *static_cast<MemoryInput*> (stream->ctx);
        const auto n = std::min<std::size_t> (static_cast<std::size_t> (size), self.bytes.size() - self.position);
        std::memcpy (buffer, self.bytes.data() + self.position, n);
        self.position += n;
        return static_cast<int64_t> (n);
    }
};

struct MemoryOutput
{
    std::vector<char> bytes;

    static int64_t write (const clap_ostream* stream, const void* buffer, uint64_t size)
    {
        auto& self = *static_cast<MemoryOutput*> (stream->ctx);
        const auto* first = static_cast<const char*> (buffer);
        self.bytes.insert (self.bytes.end(), first, first + size);
        return static_cast<int64_t> (size);
    }
};

bool loadState (const clap_plugin* plugin, const clap_istream* stream)
{
    auto& front = PluginFront::of (plugin);
    const auto block = readBoundedBlock (stream);
    if (! block || ! nimb::session::isRestorable (block->data(), static_cast<int> (block->size())))
        return false;

    MemoryInput memory { *block };
    const clap_istream memoryStream { &memory, MemoryInput::read };
    if (! front.wrappedState->load (plugin, &memoryStream))
        return false;

    front.readFreezeFromPlugin();
    return true;
}

bool saveState (const clap_plugin* plugin, const clap_ostream* stream)
{
    auto& front = PluginFront::of (plugin);
    MemoryOutput memory;
    const clap_ostream memoryStream { &memory, MemoryOutput::write };
    if (! front.wrappedState->save (plugin, &memoryStream)
        || ! nimb::session::isRestorable (memory.bytes.data(), static_cast<int> (memory.bytes.size())))
        return false;

    for (std::size_t written = 0; written < memory.bytes.size();)
    {
        const auto n = stream->write (stream, memory.bytes.data() + written, memory.bytes.size() - written);
        if (n <= 0)
            return false;
        written += static_cast<std::size_t> (n);
    }
    return true;
}

constexpr clap_plugin_state stateFront { saveState, loadState };

bool resizeHints (const clap_plugin* plugin, clap_gui_resize_hints* hints)
{
    if (hints == nullptr || ! PluginFront::of (plugin).wrappedGui->can_resize (plugin))
        return false;

    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = true;
    hints->aspect_ratio_width = nimb::ui::designWidth;
    hints->aspect_ratio_height = nimb::ui::designHeight;
    return true;
}

bool adjustSize (const clap_plugin* plugin, uint32_t* width, uint32_t* height)
{
    const auto* gui = PluginFront::of (plugin).wrappedGui;
    uint32_t nowWidth = 0, nowHeight = 0;

    if (width != nullptr && height != nullptr && gui->get_size (plugin, &nowWidth, &nowHeight) && nowWidth > 0 && nowHeight > 0)
    {
        const auto widthMoved = std::abs ((double) *width / nowWidth - 1.0);
        const auto heightMoved = std::abs ((double) *height / nowHeight - 1.0);

        // The wrapper keeps the height it is given, within the limits, and fits the width to it.
        if (widthMoved > heightMoved)
            *height = (uint32_t) std::lround (*width * (double) nimb::ui::designHeight / nimb::ui::designWidth);
    }

    return gui->adjust_size (plugin, width, height);
}

// Extensions may be asked for only once the plug-in is initialised, so the
// front looks up those it corrects there, on the host's main thread.
bool init (const clap_plugin* plugin)
{
    auto& front = PluginFront::of (plugin);
    if (! front.wrapped->init (plugin))
        return false;

    front.wrappedParams = static_cast<const clap_plugin_params*> (front.wrapped->get_extension (plugin, CLAP_EXT_PARAMS));
    front.wrappedTail = static_cast<const clap_plugin_tail*> (front.wrapped->get_extension (plugin, CLAP_EXT_TAIL));
    front.wrappedState = static_cast<const clap_plugin_state*> (front.wrapped->get_extension (plugin, CLAP_EXT_STATE));
    front.wrappedGui = static_cast<const clap_plugin_gui*> (front.wrapped->get_extension (plugin, CLAP_EXT_GUI));
    if (front.wrappedGui != nullptr)
    {
        front.gui = *front.wrappedGui;
        front.gui.get_resize_hints = resizeHints;
        front.gui.adjust_size = adjustSize;
    }
    front.readFreezeFromPlugin();
    return true;
}

const void* extension (const clap_plugin* plugin, const char* id)
{
    const auto& front = PluginFront::of (plugin);

    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0 && front.wrappedParams != nullptr)
        return &paramsFront;

    if (std::strcmp (id, CLAP_EXT_TAIL) == 0 && front.wrappedTail != nullptr)
        return &tailFront;

    if (std::strcmp (id, CLAP_EXT_STATE) == 0 && front.wrappedState != nullptr)
        return &stateFront;

    if (std::strcmp (id, CLAP_EXT_GUI) == 0 && front.wrappedGui != nullptr)
        return &front.gui;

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
    front->wrappedProcess = wrapped->process;
    front->plugin = *wrapped;
    front->plugin.init = init;
    front->plugin.process = process;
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
