#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace nimb
{
/** Tells a VST3 host which program the plug-in runs after it changed the program by itself (a preset
    picked in the editor).

    JUCE's VST3 wrapper moves its program parameter to the new program, but a host need not follow that
    parameter: Ardour updates its preset display only when the plug-in's unit handler announces a
    change of its program list, and then reads the program parameter. This makes that announcement
    through the component handler the host gave the wrapper. Other formats never give one, and then
    nothing is said. Message thread only. */
class HostProgramNotice
{
public:
    HostProgramNotice() = default;
    ~HostProgramNotice();

    /** The host's component handler, held until another replaces it; null lets go of it. */
    void setComponentHandler (Steinberg::FUnknown* handler);

    /** Announces that program `index` of the wrapper's program list is now the current one. */
    void programChanged (int index) const;

private:
    Steinberg::FUnknown* componentHandler = nullptr;

    JUCE_DECLARE_NON_COPYABLE (HostProgramNotice)
};
} // namespace nimb
