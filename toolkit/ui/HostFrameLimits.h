#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plexa::ui
{
/** Tells the window system how small and how large the window holding an editor may become.

    A plug-in wrapper puts the editor inside a window of its own that the toolkit treats as fixed:
    its X window carries no size limits once the toolkit has sized it. A host that embeds it (an
    LV2 host's GTK socket) then takes the size the editor first asked for as its smallest, and the
    host's frame cannot be made smaller than that. This writes the editor's own limits on that
    window, again after each change of its size, which clears them. A window the toolkit already
    resizes within limits (the editor's own, as in a standalone application) is left alone, and so
    is every window off X11. */
class HostFrameLimits : private juce::ComponentListener
{
public:
    HostFrameLimits (juce::Component& content, const juce::ComponentBoundsConstrainer& limits);
    ~HostFrameLimits() override;

    /** Follows the content into the window it sits in now; call when its parents change. */
    void windowChanged();

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;
    void announce();

    juce::Component& content;
    const juce::ComponentBoundsConstrainer& constrainer;
    juce::Component::SafePointer<juce::Component> watched;
};
} // namespace plexa::ui
