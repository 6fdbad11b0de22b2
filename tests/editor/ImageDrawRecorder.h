/*
 * Every call goes on to a LowLevelGraphicsSoftwareRenderer painting into the target image, so the
 * pixels come out as they normally would. Alongside, the class keeps its own copy of the two
 * things that decide resampling: the built-up transform and the interpolation quality. Origin and
 * transform changes are folded into that copy as they arrive. Save, restore and transparency-layer
 * calls push and pop it in step with the renderer's own state stack. Each drawImage call checks
 * the copy against the image's own transform and appends one Draw before it paints.
 */
#pragma once

// A graphics context that paints through JUCE's software renderer and records, for every image
// drawn, whether the renderer could blit it pixel for pixel or had to resample it: the same test
// the renderer makes (a translation within 0.002 of unit scale, less than 1/8 pixel past a whole
// pixel), applied to the transform it would see.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nimb::test
{
class ImageDrawRecorder : public juce::LowLevelGraphicsContext
{
public:
    // One entry per drawImage call, in call order; imageBounds is the image's own extent at the
    // origin, not where it lands on the target.
    struct Draw
    {
        juce::Rectangle<int> imageBounds;
        bool blitted = false;
    };

    explicit ImageDrawRecorder (const juce::Image& target) : renderer (target) {}

    std::vector<Draw> draws;

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> delta) override
    {
        // The new translation is applied first and the old transform after it. So setOrigin (10,
        // 5) under an existing scale of 2 moves device pixels by 20 and 10, as the renderer nests
        // origins.
        transform = juce::AffineTransform::translation (delta).followedBy (transform);
        renderer.setOrigin (delta);
    }
    void addTransform (const juce::AffineTransform& t) override
    {
        // Prepended like setOrigin: local coordinates go through t first, then through everything
        // set before it.
        transform = t.followedBy (transform);
        renderer.addTransform (t);
    }
    float getPhysicalPixelScaleFactor() override { return renderer.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return renderer.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return renderer.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { renderer.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { renderer.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { renderer.clipToImageAlpha (i, t); }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return renderer.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return renderer.getClipBounds(); }
    bool isClipEmpty() const override { return renderer.isClipEmpty(); }
    void saveState() override
    {
        // Pushing the copy together with each renderer save keeps both stacks the same depth, so a
        // restore brings back matching state on both sides.
        push();
        renderer.saveState();
    }
    void restoreState() override
    {
        pop();
        renderer.restoreState();
    }
    void beginTransparencyLayer (float opacity) override
    {
        // A transparency layer also saves and restores renderer state, so the copy is pushed here
        // too and popped in endTransparencyLayer.
        push();
        renderer.beginTransparencyLayer (opacity);
    }
    void endTransparencyLayer() override
    {
        pop();
        renderer.endTransparencyLayer();
    }
    void setFill (const juce::FillType& f) override { renderer.setFill (f); }
    void setOpacity (float o) override { renderer.setOpacity (o); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override
    {
        // Recorded because isBlit counts any translation as a blit at low quality.
        quality = q;
        renderer.setInterpolationQuality (q);
    }
    void fillAll() override { renderer.fillAll(); }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override { renderer.fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { renderer.fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& r) override { renderer.fillRectList (r); }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { renderer.fillPath (p, t); }
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        // The image's transform comes first, then the context's, giving the full image-to-device
        // mapping the renderer tests.
        draws.push_back ({ image.getBounds(), isBlit (t.followedBy (transform)) });
        renderer.drawImage (image, t);
    }
    void drawLine (const juce::Line<float>& l) override { renderer.drawLine (l); }
    void setFont (const juce::Font& f) override { renderer.setFont (f); }
    const juce::Font& getFont() override { return renderer.getFont(); }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override { renderer.drawGlyph (glyph, t); }
    bool drawTextLayout (const juce::AttributedString& s, const juce::Rectangle<float>& r) override
    {
        return renderer.drawTextLayout (s, r);
    }

private:
    // A snapshot of the copied transform and quality, one per open save or layer.
    struct State
    {
        juce::AffineTransform transform;
        juce::Graphics::ResamplingQuality quality;
    };

    void push() { saved.push_back ({ transform, quality }); }
    void pop()
    {
        // A pop on an empty stack keeps the current copy unchanged instead of failing.
        if (saved.empty())
            return;

        transform = saved.back().transform;
        quality = saved.back().quality;
        saved.pop_back();
    }

    bool isBlit (const juce::AffineTransform& t) const
    {
        constexpr float tolerance = 0.002f;

        // Each of the four matrix terms must lie within 0.002 of the identity. Any rotation, skew,
        // or scale past that counts as resampled, whatever the translation.
        if (std::abs (t.mat01) >= tolerance || std::abs (t.mat10) >= tolerance || std::abs (t.mat00 - 1.0f) >= tolerance
            || std::abs (t.mat11 - 1.0f) >= tolerance)
            return false;

        // Translations become 1/256-pixel fixed point, truncated by the cast. Mask 224 keeps the
        // bits worth 32 to 224 of 256, a fraction of 1/8 pixel or more. For example, 10.1 px gives
        // 2585, whose low byte 25 clears the mask, so it is a blit. 10.2 px gives 2611, whose low
        // byte 51 keeps the 32 bit, so it is resampled. The two axes are OR-ed together, so either
        // one alone can fail.
        const auto tx = (int) (t.getTranslationX() * 256.0f);
        const auto ty = (int) (t.getTranslationY() * 256.0f);
        return quality == juce::Graphics::lowResamplingQuality || ((tx | ty) & 224) == 0;
    }

    juce::LowLevelGraphicsSoftwareRenderer renderer;
    juce::AffineTransform transform;
    std::vector<State> saved;
    // Until a quality is set, offsets of 1/8 pixel or more count as resampled.
    juce::Graphics::ResamplingQuality quality = juce::Graphics::mediumResamplingQuality;
};
} // namespace nimb::test
