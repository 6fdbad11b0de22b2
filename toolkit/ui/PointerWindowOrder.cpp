// The desktop's stacking is asked of the X server; JUCE exposes its X connection for this.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "PointerWindowOrder.h"

namespace plexa::ui
{
namespace
{
    // Desktop components after `index` in the toolkit's list count as in front of it; one of them
    // claims the pointer when it is visible and its screen bounds contain the point.
    bool anyLaterWindowClaims (int index, juce::Point<float> pointer)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = index + 1; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window->isVisible() && window->getScreenBounds().toFloat().contains (pointer))
                return true;

        return false;
    }

   #if JUCE_LINUX || JUCE_BSD
    // The deepest window under the pointer, as the X server stacks them, lies inside `window`.
    bool isUnderPointer (juce::ComponentPeer& window)
    {
        // Without an X window system instance or display, the window is reported as not under the
        // pointer, so nothing is reordered.
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* x = juce::X11Symbols::getInstance();

        if (system == nullptr || system->getDisplay() == nullptr)
            return false;

        auto* display = system->getDisplay();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        auto under = x->xRootWindow (display, x->xDefaultScreen (display));
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x0 = 0, y0 = 0;
        unsigned int buttons = 0;

        // Each query gives the child of `under` that holds the pointer; descending until the child
        // is 0 ends at the deepest window there.
        while (x->xQueryPointer (display, under, &root, &child, &rootX, &rootY, &x0, &y0, &buttons) && child != 0)
            under = child;

        // That deepest window must lie inside this peer's native window.
        return system->isParentWindowOf ((::Window) (juce::pointer_sized_uint) window.getNativeHandle(), under);
    }
   #else
    // Elsewhere the desktop is never asked, so no window is brought forward.
    bool isUnderPointer (juce::ComponentPeer&) { return false; }
   #endif
} // namespace

bool bringToFrontUnderPointer (juce::Component& component)
{
    auto& desktop = juce::Desktop::getInstance();
    auto* window = component.getTopLevelComponent();
    auto* peer = window->getPeer();
    int index = -1;

    // With a single desktop window the loop never runs, `index` stays -1 and the call returns
    // false.
    for (int i = 0; i < desktop.getNumComponents() && desktop.getNumComponents() > 1; ++i)
        if (desktop.getComponent (i) == window)
            index = i;

    if (peer == nullptr || index < 0)
        return false;

    const auto pointer = desktop.getMainMouseSource().getScreenPosition();

    // The cheapest tests come first, so the X server is queried only when another window also
    // covers the pointer.
    if (! window->getScreenBounds().toFloat().contains (pointer) || ! anyLaterWindowClaims (index, pointer)
        || ! isUnderPointer (*peer))
        return false;

    peer->handleBroughtToFront();
    return true;
}
} // namespace plexa::ui
