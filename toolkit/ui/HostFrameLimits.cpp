// The window's limits are written for the X server; JUCE exposes its X connection for this.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "HostFrameLimits.h"

namespace plexa::ui
{
namespace
{
    // The smallest and largest size the window may take, in the window's physical pixels.
    struct Limits
    {
        juce::Point<int> smallest, largest;
    };

    // The content's limits as the window around it measures them, in physical pixels.
    Limits limitsOf (juce::Component& window, juce::Component& content, const juce::ComponentBoundsConstrainer& limits, double pixelScale)
    {
        // Maps a content size through every transform between content and window, then into
        // physical pixels: a 400 by 300 minimum drawn at twice its size inside the window, at a
        // platform scale of 1.5, becomes 1200 by 900.
        const auto inWindow = [&] (int width, int height) {
            const auto area = window.getLocalArea (&content, juce::Rectangle<int> (width, height).toFloat());
            return juce::Point<int> (juce::roundToInt (area.getWidth() * pixelScale), juce::roundToInt (area.getHeight() * pixelScale));
        };
        return { inWindow (limits.getMinimumWidth(), limits.getMinimumHeight()), inWindow (limits.getMaximumWidth(), limits.getMaximumHeight()) };
    }

   #if JUCE_LINUX || JUCE_BSD
    void writeLimits (juce::ComponentPeer& peer, const Limits& limits)
    {
        // Without a running X connection there is nothing to write to, and none is created here.
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();

        if (system == nullptr || system->getDisplay() == nullptr)
            return;

        auto* x = juce::X11Symbols::getInstance();
        // The X display lock is held across allocating, filling and handing over the hints.
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        if (auto* hints = x->xAllocSizeHints())
        {
            // Only the minimum and maximum fields are marked valid, so the window manager ignores
            // the rest of the structure.
            hints->flags = PMinSize | PMaxSize;
            hints->min_width = limits.smallest.x;
            hints->min_height = limits.smallest.y;
            hints->max_width = limits.largest.x;
            hints->max_height = limits.largest.y;
            x->xSetWMNormalHints (system->getDisplay(), (::Window) (juce::pointer_sized_uint) peer.getNativeHandle(), hints);
            x->xFree (hints);
        }
    }
   #else
    void writeLimits (juce::ComponentPeer&, const Limits&) {}
   #endif
} // namespace

HostFrameLimits::HostFrameLimits (juce::Component& contentToServe, const juce::ComponentBoundsConstrainer& limits)
    : content (contentToServe), constrainer (limits)
{
}

HostFrameLimits::~HostFrameLimits()
{
    // The pointer is null once the window has been deleted, and then there is no listener left to
    // remove.
    if (watched != nullptr)
        watched->removeComponentListener (this);
}

void HostFrameLimits::windowChanged()
{
    auto* top = content.getTopLevelComponent();

    // Switching windows moves the listener, so only the current window is watched.
    if (top != watched.getComponent())
    {
        if (watched != nullptr)
            watched->removeComponentListener (this);

        watched = top;
        top->addComponentListener (this);
    }

    announce();
}

void HostFrameLimits::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // The toolkit writes the window's size over its hints whenever it sizes the window.
    if (wasResized)
        announce();
}

void HostFrameLimits::announce()
{
    auto* window = watched.getComponent();
    auto* peer = window != nullptr ? window->getPeer() : nullptr;

    // Without a peer nothing is on screen yet; a resizable window gets its limits from the toolkit
    // itself.
    if (peer == nullptr || (peer->getStyleFlags() & juce::ComponentPeer::windowIsResizable) != 0)
        return;

    writeLimits (*peer, limitsOf (*window, content, constrainer, peer->getPlatformScaleFactor()));
}
} // namespace plexa::ui
