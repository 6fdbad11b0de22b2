/*
 * Computes every component's rectangle for a window of W by H, scaling design sizes by uiScaleFor.
 * Rows are cut first: the header from the top, the bottom strip from the bottom, the upper strip
 * above it, the body from what is left, and the field as the body less the bar reserve. Within the
 * header and bottom strip a RowCursor hands out widths from both ends. Each size is capped by what
 * remains and clamped at zero, so a window too small shrinks the last rectangles cut to zero
 * instead of overlapping them.
 */
#include "editor/window/EditorLayout.h"
#include "editor/window/EditorScale.h"

namespace nimb::ui
{
namespace
{
using Rect = juce::Rectangle<int>;

// Hands out widths from the left of a row, never more than what is left.
struct RowCursor
{
    // x moves right as widths are taken from the left and right moves left as they are taken from
    // the right; remaining() never goes negative, so the two sides never cross.
    int x, right;

    int remaining() const { return juce::jmax (0, right - x); }

    Rect take (int wanted, int y, int height)
    {
        // With 50 left and 66 wanted the width is 50; a negative request takes 0.
        const auto width = juce::jmin (remaining(), juce::jmax (0, wanted));
        const Rect taken (x, y, width, height);
        x += width;
        return taken;
    }

    void skip (int wanted) { x += juce::jmin (remaining(), juce::jmax (0, wanted)); }

    Rect takeFromRight (int wanted, int y, int height)
    {
        const auto width = juce::jmin (remaining(), juce::jmax (0, wanted));
        right -= width;
        return { right, y, width, height };
    }

    void skipFromRight (int wanted) { right -= juce::jmin (remaining(), juce::jmax (0, wanted)); }
};

Rect centredIn (Rect slot, int width, int height)
{
    return Rect (width, height).withCentre (slot.getCentre());
}
} // namespace

EditorLayout EditorLayout::forSize (int W, int H)
{
    EditorLayout l;
    const auto s = uiScaleFor (W, H);
    const auto R = [s] (double v) { return juce::roundToInt (v * s); };
    l.scale = s;

    // Rows.
    const auto headerHeight = juce::jmin (H, R (46));
    l.header = { 0, 0, W, headerHeight };
    auto rest = H - headerHeight;
    const auto bottomHeight = juce::jmin (rest, R (64));
    l.strip2 = { 0, H - bottomHeight, W, bottomHeight };
    rest -= bottomHeight;
    const auto upperHeight = juce::jmin (rest, R (68));
    l.strip1 = { 0, l.strip2.getY() - upperHeight, W, upperHeight };
    rest -= upperHeight;
    l.body = { 0, headerHeight, W, rest };
    // The bar panel's height plus an 18 gap above it.
    const auto barReserve = R (180) + R (18);
    l.field = { 0, headerHeight, W, juce::jmax (0, rest - barReserve) };

    // Header.
    const auto inner = l.header.withTrimmedLeft (R (14)).withTrimmedRight (R (14)).withTrimmedTop (R (8)).withTrimmedBottom (R (8));
    const auto top = inner.getY();
    const auto ih = juce::jmax (0, inner.getHeight());
    RowCursor row { inner.getX(), inner.getRight() };
    l.bypass = row.takeFromRight (R (66), top, ih);
    row.skipFromRight (R (6));
    l.freeze = row.takeFromRight (R (66), top, ih);
    // FREEZE and BYPASS are taken from the right first, so the selector, preset box and slot
    // buttons get only the width left between.
    row.skipFromRight (R (8)); // the left group never runs into FREEZE
    row.skip (R (224));
    l.spaceSelector = row.take (R (444), top, ih);
    row.skip (R (8));
    l.presetBox = row.take (R (132), top + R (1), juce::jmax (0, ih - 2 * R (1)));
    row.skip (R (8));
    l.slotA = row.take (R (28), top, ih);
    row.skip (R (3));
    l.slotB = row.take (R (28), top, ih);
    row.skip (R (3));
    l.copy = row.take (R (46), top, ih);

    // The display, the bar panel and the meters.
    l.displayMeterReserve = R (92);
    l.displayBottomReserve = barReserve;
    const auto barHeight = juce::jmin (l.body.getHeight(), R (180));
    // The panel sits 8 above the body's bottom, inset 14 at each side, and never taller than the
    // body.
    l.barPanel = { R (14), l.body.getBottom() - R (8) - barHeight, juce::jmax (0, W - 2 * R (14)), barHeight };

    l.meter = { l.body.getRight() - R (92), l.body.getY(), R (92), l.body.getHeight() };
    // The meters end above the bar reserve (180 + 16) with 12 margins: at scale 1 with a body of
    // 562, 562 - 196 - 24 = 342.
    const auto meterHeight = juce::jmax (0, l.body.getHeight() - (R (180) + R (16)) - 2 * R (12));
    // At scale 1 the column is 80 wide and half is 40, giving both meters a width of 36, the
    // second starting 40 right of the first.
    const auto columnWidth = juce::jmax (0, R (92) - 2 * R (6));
    const auto half = columnWidth / 2;
    l.inMeter = { l.meter.getX() + R (6) + R (2), l.body.getY() + R (12), juce::jmax (0, half - 2 * R (2)), meterHeight };
    l.outMeter = { l.inMeter.getX() + half, l.inMeter.getY(), juce::jmax (0, columnWidth - half - 2 * R (2)), meterHeight };

    // Upper strip: seven equal columns, HI TONE taking what the division leaves.
    auto strip = l.strip1.withTrimmedLeft (R (14)).withTrimmedRight (R (14)).withTrimmedTop (R (3)).withTrimmedBottom (R (3));
    strip.removeFromTop (juce::jmin (strip.getHeight(), R (2)));
    // Integer division leaves a remainder for the last column: at W 1100 and scale 1 the strip is
    // 1072, six columns of 153 take 918 and HI TONE gets 154.
    const auto column = strip.getWidth() / 7;

    for (size_t i = 0; i < l.upperStrip.size(); ++i)
        l.upperStrip[i] = i + 1 < l.upperStrip.size() ? strip.removeFromLeft (column) : strip;

    // Bottom strip.
    const auto bottom = l.strip2.withTrimmedLeft (R (14)).withTrimmedRight (R (14)).withTrimmedTop (R (6)).withTrimmedBottom (R (6));
    const auto y0 = bottom.getY();
    const auto h2 = juce::jmax (0, bottom.getHeight());
    RowCursor strip2 { bottom.getX(), bottom.getRight() };
    // ERA is taken from the left; logo, options, a gap, output, lock, mix and width from the
    // right, and any width left between them stays empty.
    const auto eraSlot = strip2.take (R (232), y0, h2);
    l.eraSelector = centredIn (eraSlot, R (232), R (34));
    l.logoSlot = strip2.takeFromRight (R (90), y0, h2);
    // centredIn keeps its size whatever the slot, so a slot squeezed below 30 still gets a 30-wide
    // button spilling past it.
    l.options = centredIn (strip2.takeFromRight (R (30), y0, h2), R (30), R (30));
    strip2.skipFromRight (R (6));
    l.output = strip2.takeFromRight (R (150), y0, h2);
    l.lock = centredIn (strip2.takeFromRight (R (52), y0, h2), R (48), R (30));
    l.mix = strip2.takeFromRight (R (150), y0, h2);
    l.width = strip2.takeFromRight (R (150), y0, h2);
    return l;
}
} // namespace nimb::ui
