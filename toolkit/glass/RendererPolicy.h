#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plexa
{
/** What the renderer policy found and did; all empty, -1 and false without a native window. */
struct RendererPolicyResult
{
    juce::String available;     // the window's rendering engines, joined with ", "
    juce::String active;        // the engine in use afterwards, "unknown" if its index is off the list
    int activeIndex = -1;
    bool nativeRequested = false;
    bool nativeApplied = false;
};

/** The decision of the policy for one list of engine names. */
struct RendererChoice
{
    int engineToSelect = -1; // -1 keeps the window's engine
    bool nativeRequested = false;
    bool nativeApplied = false;
};

/** Reads an environment value as an integer the way atoi does (leading blanks, an optional
    sign, then digits up to the first other character), except that a number outside the int
    range counts as unreadable. Unset, empty, non-numeric or out-of-range text reads as 0. */
int readEnvironmentInteger (const juce::String& text);

/** Software rendering unless a native renderer is asked for (non-zero enable text) and not
    overridden (non-zero force text). Names are compared exactly. */
RendererChoice chooseRenderer (const juce::StringArray& engineNames,
                               const juce::String& enableNativeText,
                               const juce::String& forceSoftwareText);

/** Picks the rendering engine of the component's native window from the environment variables
    "PLEXA_ENABLE_NATIVE_RENDERER" and "PLEXA_FORCE_SOFTWARE_RENDERER". Call it once the
    component is on screen; without a native window it changes nothing. */
RendererPolicyResult applyRendererPolicy (juce::Component& component);
} // namespace plexa
