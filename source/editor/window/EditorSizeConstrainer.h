#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nimb::ui
{
/** The editor window's sizes: within the limits, at the design's aspect ratio. A size the host
    asks for becomes the largest such size that fits inside it, so nothing of the editor lies
    outside the host's window. While the user drags the editor's own corner, the dragged edges
    decide as usual and the host's window follows the editor. */
class EditorSizeConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    EditorSizeConstrainer (int minWidth, int minHeight, int maxWidth, int maxHeight);

    /** The largest size of the aspect ratio inside width × height, held within the limits (at the
        smallest limit when even that does not fit). */
    juce::Rectangle<int> largestSizeWithin (int width, int height) const;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    void resizeStart() override { userResizing = true; }
    void resizeEnd() override { userResizing = false; }

private:
    bool userResizing = false;
};
} // namespace nimb::ui
