/*
 * Resamples a range of columns from a premultiplied ARGB source into a device-sized ARGB image,
 * with bilinear interpolation and an opacity. makeTaps maps each destination column or row to a
 * first source pixel and the weight of the pixel after it. update compares its inputs with the
 * made* fields and returns early when nothing changed. Otherwise it rebuilds the taps it needs,
 * finds the destination rectangle that the source's lit bounds reach and snaps it to `alignment`,
 * and clears pixels that were lit before but fall outside it. It then fills that rectangle in two
 * passes: a vertical blend into rowBuffer, then a horizontal blend into the image.
 */
#include "editor/display/LightFieldLightLayer.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define NIMB_LIGHT_LAYER_SSE2 1
#endif

namespace nimb::ui
{
// Each destination pixel centre maps to a source position u. For example, source 112 and
// destination 224 give step 0.5; d = 3 gives u = 1.25, so first is 1 and weight is 0.25. d = 0
// gives -0.25, which is clamped to 0, so first is 0 and weight is 0.
void LightFieldLightLayer::makeTaps (std::vector<Tap>& taps, int destination, int source)
{
    taps.resize ((size_t) destination);
    const auto step = (double) source / (double) destination;

    for (int d = 0; d < destination; ++d)
    {
        // Pixel centres map onto pixel centres; beyond the outer centres the edge pixel holds.
        const auto u = juce::jlimit (0.0, (double) (source - 1), ((double) d + 0.5) * step - 0.5);
        auto first = (int) u;
        auto weight = (float) (u - first);

        // On the last source pixel there is no pixel after it, so the tap moves back one and reads
        // the second pixel fully: source 2 with u = 1 gives first 0, weight 1. A one-pixel source
        // gives first 0, weight 0.
        if (first >= source - 1)
        {
            first = juce::jmax (0, source - 2);
            weight = source > 1 ? 1.0f : 0.0f;
        }

        taps[(size_t) d] = { first, weight };
    }
}

// Zeroes every pixel of `area`, clipped to the image, that lies outside `keep`. An empty `keep`
// clears the whole area.
void LightFieldLightLayer::clearOutside (juce::Rectangle<int> area, juce::Rectangle<int> keep)
{
    area = area.getIntersection (image.getBounds());

    if (area.isEmpty())
        return;

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    const auto bytes = (size_t) bitmap.pixelStride;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        auto* line = bitmap.getLinePointer (y);

        // Rows above or below `keep` are cleared across the whole area; rows inside it lose only
        // the left and right strips.
        if (y < keep.getY() || y >= keep.getBottom() || keep.isEmpty())
        {
            std::memset (line + area.getX() * bitmap.pixelStride, 0, bytes * (size_t) area.getWidth());
            continue;
        }

        if (area.getX() < keep.getX())
            std::memset (line + area.getX() * bitmap.pixelStride, 0,
                         bytes * (size_t) (juce::jmin (keep.getX(), area.getRight()) - area.getX()));

        if (area.getRight() > keep.getRight())
        {
            const auto from = juce::jmax (keep.getRight(), area.getX());
            std::memset (line + from * bitmap.pixelStride, 0, bytes * (size_t) (area.getRight() - from));
        }
    }
}

void LightFieldLightLayer::update (const juce::Image& source, int firstColumn, int columns,
                                   juce::Rectangle<int> sourceLit, juce::uint32 generation, int width,
                                   int height, float opacity, float alignment)
{
    opacity = juce::jlimit (0.0f, 1.0f, opacity);
    columns = juce::jlimit (0, source.getWidth() - firstColumn, columns);

    // The old light is cleared, and `made` is reset so that the next valid call rebuilds the
    // layer.
    if (width <= 0 || height <= 0 || columns <= 0 || source.getHeight() <= 0)
    {
        clearOutside (litArea, {});
        litArea = {};
        made = false;
        return;
    }

    const auto resized = ! image.isValid() || image.getWidth() != width || image.getHeight() != height;

    // Every input matches what the image was made from, so its pixels are still current.
    if (! resized && made && generation == madeGeneration && firstColumn == madeFirstColumn
        && columns == madeColumns && opacity == madeOpacity && alignment == madeAlignment)
        return;

    // yTaps are rebuilt only when the image is resized; xTaps and rowBuffer also follow a change
    // in the column count.
    if (resized)
    {
        image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        makeTaps (xTaps, width, columns);
        makeTaps (yTaps, height, source.getHeight());
        rowBuffer.resize ((size_t) columns * 4);
    }
    else if (columns != madeColumns)
    {
        makeTaps (xTaps, width, columns);
        rowBuffer.resize ((size_t) columns * 4);
    }

    made = true;
    madeGeneration = generation;
    madeFirstColumn = firstColumn;
    madeColumns = columns;
    madeOpacity = opacity;
    madeAlignment = alignment;

    // A new image is created cleared, so nothing from before needs clearing.
    const auto previous = resized ? juce::Rectangle<int>() : litArea;
    const auto lit = sourceLit.getIntersection ({ firstColumn, 0, columns, source.getHeight() });

    if (lit.isEmpty() || opacity <= 0.0f)
    {
        clearOutside (previous, {});
        litArea = {};
        return;
    }

    // The destination pixels whose taps touch a lit source pixel, widened to whole logical pixels.
    const auto litLeft = lit.getX() - firstColumn, litRight = lit.getRight() - firstColumn - 1;
    // A tap reads source pixels first and first + 1, so it touches the lit range [lo, hi] when
    // either of them falls inside it.
    const auto reaches = [] (const Tap& t, int lo, int hi) { return t.first + 1 >= lo && t.first <= hi; };

    int x0 = 0, x1 = width, y0 = 0, y1 = height;
    while (x0 < width && ! reaches (xTaps[(size_t) x0], litLeft, litRight)) ++x0;
    while (x1 > x0 && ! reaches (xTaps[(size_t) x1 - 1], litLeft, litRight)) --x1;
    while (y0 < height && ! reaches (yTaps[(size_t) y0], lit.getY(), lit.getBottom() - 1)) ++y0;
    while (y1 > y0 && ! reaches (yTaps[(size_t) y1 - 1], lit.getY(), lit.getBottom() - 1)) --y1;

    if (x0 >= x1 || y0 >= y1)
    {
        litArea = {};
        return;
    }

    // Alignments below 1 count as 1. With a = 1.25, x0 = 7 snaps down to 6 (floor 5.6 = 5, times
    // 1.25 = 6.25, floored) and x1 = 13 snaps up to 14 (ceil 10.4 = 11, times 1.25 = 13.75,
    // ceiled).
    const auto a = juce::jmax (1.0f, alignment);
    const auto snapDown = [a] (int v) { return (int) (std::floor (std::floor ((float) v / a) * a)); };
    const auto snapUp = [a] (int v) { return (int) (std::ceil (std::ceil ((float) v / a) * a)); };
    x0 = juce::jmax (0, snapDown (x0));
    y0 = juce::jmax (0, snapDown (y0));
    x1 = juce::jmin (width, snapUp (x1));
    y1 = juce::jmin (height, snapUp (y1));
    litArea = { x0, y0, x1 - x0, y1 - y0 };

    // Whatever was lit before and is not now goes transparent, so the image holds no stale light
    // anywhere, whatever clip it is drawn through.
    clearOutside (previous, litArea);

    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst (image, juce::Image::BitmapData::writeOnly);
    auto* row = rowBuffer.data();

    // The source columns that the destination's columns read.
    const auto c0 = xTaps[(size_t) x0].first;
    // c0 through c1 are the only source columns that the horizontal pass reads, so the vertical
    // pass fills no more than those.
    const auto c1 = juce::jmin (columns - 1, xTaps[(size_t) x1 - 1].first + 1);

    for (int y = y0; y < y1; ++y)
    {
        const auto yTap = yTaps[(size_t) y];
        const auto* top = src.getLinePointer (yTap.first) + (firstColumn + c0) * src.pixelStride;
        // On the last source row, the row below is the same row.
        const auto* below = src.getLinePointer (juce::jmin (yTap.first + 1, source.getHeight() - 1))
                          + (firstColumn + c0) * src.pixelStride;
        // With tap weight 0.25 and opacity 0.8, the top row gets 0.6 and the row below gets 0.2.
        const auto wb = yTap.weight * opacity, wt = (1.0f - yTap.weight) * opacity;

        // Vertical pass with the opacity folded in.
        for (int c = c0; c <= c1; ++c)
        {
            const auto* p = top + (c - c0) * src.pixelStride;
            const auto* q = below + (c - c0) * src.pixelStride;
            auto* r = row + c * 4;

            for (int k = 0; k < 4; ++k)
                r[k] = (float) p[k] * wt + (float) q[k] * wb;
        }

        // Horizontal pass into the destination row.
        auto* out = dst.getLinePointer (y) + x0 * dst.pixelStride;
        const auto* tap = xTaps.data() + x0;

        for (int x = x0; x < x1; ++x, out += dst.pixelStride, ++tap)
        {
            const auto* l = row + tap->first * 4;
            // When first is the last column, the right sample is the same pixel, so the weight has
            // no effect.
            const auto* r = l + (tap->first + 1 < columns ? 4 : 0);

           #if NIMB_LIGHT_LAYER_SSE2
            const auto left = _mm_loadu_ps (l);
            const auto v = _mm_add_ps (left, _mm_mul_ps (_mm_sub_ps (_mm_loadu_ps (r), left), _mm_set1_ps (tap->weight)));
            // The two saturating packs clamp to 0..255 and leave the four channels in the low four
            // bytes, in order.
            const auto i32 = _mm_cvtps_epi32 (v); // rounds to nearest; values lie within 0 .. 255
            const auto i16 = _mm_packs_epi32 (i32, i32);
            const auto bytes = _mm_cvtsi128_si32 (_mm_packus_epi16 (i16, i16));
            std::memcpy (out, &bytes, 4);
           #else
            for (int k = 0; k < 4; ++k)
                out[k] = (juce::uint8) juce::jlimit (0, 255, (int) std::lround (l[k] + (r[k] - l[k]) * tap->weight));
           #endif
        }
    }
}
} // namespace nimb::ui
