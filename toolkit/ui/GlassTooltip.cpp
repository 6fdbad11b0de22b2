#include "GlassTooltip.h"
#include "../glass/BrandFont.h"
#include "../glass/Palette.h"

#include <cmath>

namespace plexa::ui
{
namespace detail
{
    juce::TextLayout makeTooltipLayout (const juce::String& text, float maximumWidth)
    {
        juce::AttributedString content;
        content.setLineSpacing (2.0f);
        content.setJustification (juce::Justification::topLeft);
        content.setWordWrap (juce::AttributedString::byWord);

        const auto separator = juce::String::fromUTF8 (" \xe2\x80\x94 ");
        const auto titleLength = text.indexOf (separator);

        if (titleLength >= 1 && titleLength <= 47)
        {
            content.append (text.substring (0, titleLength), brandFont (13.0f, true), glass::textHi);
            content.append (text.substring (titleLength), brandFont (13.0f, false), glass::textMid);
        }
        else
        {
            content.append (text, brandFont (13.0f, false), glass::textMid);
        }

        juce::TextLayout layout;
        layout.createLayout (content, maximumWidth);
        return layout;
    }
}

juce::Rectangle<int> GlassTooltipLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> p,
                                                                juce::Rectangle<int> area)
{
    const auto layout = detail::makeTooltipLayout (tipText, 316.0f);
    const auto w = (int) std::ceil (layout.getWidth());
    const auto h = (int) std::ceil (layout.getHeight());

    // Open towards the middle of the window: left of the pointer in the right half, above it in the lower half.
    const auto centreX = area.getX() + area.getWidth() / 2;
    const auto centreY = area.getY() + area.getHeight() / 2;
    const auto x = p.x > centreX ? p.x - w - 36 : p.x + 18;
    const auto y = p.y > centreY ? p.y - h - 26 : p.y + 22;

    return juce::Rectangle<int> (x, y, w + 24, h + 18).constrainedWithin (area);
}

void GlassTooltipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    juce::Path body;
    body.addRoundedRectangle (r, 7.0f);
    g.setGradientFill ({ glass::bar.brighter (0.05f).withAlpha ((juce::uint8) 0xfb), w / 2.0f, 0.5f,
                         glass::glassBg.withAlpha ((juce::uint8) 0xfb), w / 2.0f, h - 0.5f, false });
    g.fillPath (body);

    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (body);
        g.setColour (glass::textHi.withAlpha ((juce::uint8) 0x0e));
        g.fillRect (4.7f, 1.3f, (w - 1.0f) - 8.4f, 1.0f);
    }

    g.setColour (glass::line);
    g.drawRoundedRectangle (r, 7.0f, 1.0f);

    const auto textWidth = (w - 1.0f) - 24.0f;
    detail::makeTooltipLayout (text, textWidth)
        .draw (g, { 12.5f, 9.5f, juce::jmax (textWidth, 0.0f), juce::jmax ((h - 1.0f) - 18.0f, 0.0f) });
}

GlassTooltipWindow::GlassTooltipWindow (juce::Component* parent, int delayMs)
    : juce::TooltipWindow (parent, delayMs)
{
    setLookAndFeel (&look);
    setOpaque (false);

    if (parent != nullptr)
        moveWatch.startTimer (100);
}

GlassTooltipWindow::~GlassTooltipWindow()
{
    moveWatch.stopTimer();
    setLookAndFeel (nullptr);
}

juce::Point<float> GlassTooltipWindow::pointerOnScreen() const
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
}

bool GlassTooltipWindow::tipsMayShow()
{
    // A tooltip window on the desktop of its own moves with no window, so it never waits.
    auto* owner = getParentComponent();
    return owner == nullptr || moveGuard.update (owner->getScreenPosition(), pointerOnScreen());
}

bool GlassTooltipWindow::tipMayShowFor (const juce::Component& control)
{
    // Only for what the pointer is over now: a host window that takes the pointer away from an embedded
    // editor may never say so, and the control last entered would show its tip after the pointer had gone.
    return tipsMayShow() && control.getScreenBounds().toFloat().contains (pointerOnScreen());
}

juce::String GlassTooltipWindow::getTipFor (juce::Component& c)
{
    // An empty tip also takes down one already showing: it belonged to what was under the pointer.
    if (! tipMayShowFor (c))
        return {};

    return juce::TooltipWindow::getTipFor (c);
}
} // namespace plexa::ui
