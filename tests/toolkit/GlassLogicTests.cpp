/*
 * Checks the glass toolkit's logic that needs no screen. It covers how environment strings choose
 * the rendering engine, and how the frame watchdog drives fallback frames on a simulated clock. It
 * also covers how colour transitions ease and take the short way round the hue circle, the colour
 * maths of tails and meter tints, and how cap sprites are sized, keyed and cached. Each test
 * builds its own objects, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include "glass/AtmosphericGround.h"
#include "glass/FlatMeter.h"
#include "glass/GlassLookAndFeel.h"
#include "glass/LightMix.h"
#include "glass/RendererPolicy.h"
#include "glass/TactileCap.h"
#include "ui/FrameWatchdog.h"

#include <cmath>
#include <vector>

namespace
{
using namespace plexa;

//==============================================================================
TEST (GlassRendererPolicy, ReadsEnvironmentIntegersLikeAtoiButRejectsOverflow)
{
    // Parsed as atoi would parse it: leading spaces and a sign are accepted, parsing stops at the
    // first non-digit, and text with no leading digits gives 0. A value outside int, such as
    // 2147483648 (one past the largest), gives 0 instead of wrapping.
    const struct { const char* text; int expected; } cases[] {
        { "", 0 }, { "0", 0 }, { "1", 1 }, { "+3", 3 }, { "-1", -1 }, { "  2", 2 },
        { "1abc", 1 }, { "yes", 0 }, { "2147483647", 2147483647 },
        { "2147483648", 0 }, { "99999999999999999999", 0 }, { "-99999999999", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readEnvironmentInteger (c.text), c.expected) << '"' << c.text << '"';
}

TEST (GlassRendererPolicy, ChoosesSoftwareUnlessNativeIsAskedForAndNotForced)
{
    const juce::StringArray softwareOnly { "Software Renderer" };
    const juce::StringArray mac { "Software Renderer", "CoreGraphics Renderer" };
    const juce::StringArray windows { "Software Renderer", "Direct2D", "CoreGraphics Renderer" };

    // Each case lists the engine names on offer, the enable and force strings, the engine index
    // expected and the two flags.
    const struct
    {
        juce::StringArray names;
        const char* enable;
        const char* force;
        int index;
        bool requested, applied;
    } cases[] {
        { softwareOnly, "", "", 0, false, false },
        { mac, "", "", 0, false, false },
        { mac, "1", "", 1, true, true },
        { mac, "1", "1", 0, false, false },
        { mac, "yes", "", 0, false, false },
        { mac, "99999999999", "", 0, false, false },
        { windows, "1", "", 1, true, true },
        { windows, "-2", "0", 1, true, true },
        { softwareOnly, "1", "", -1, true, false },
        { juce::StringArray { "software renderer" }, "", "", -1, false, false },
        { juce::StringArray { "OpenGL Renderer" }, "", "1", -1, false, false },
    };

    for (const auto& c : cases)
    {
        const auto choice = chooseRenderer (c.names, c.enable, c.force);
        const auto where = c.names.joinIntoString (", ") + " enable=" + c.enable + " force=" + c.force;
        EXPECT_EQ (choice.engineToSelect, c.index) << where;
        EXPECT_EQ (choice.nativeRequested, c.requested) << where;
        EXPECT_EQ (choice.nativeApplied, c.applied) << where;
    }
}

TEST (GlassRendererPolicy, AComponentWithoutAWindowIsLeftAlone)
{
    // This component is never put in a window, so there is no engine to list or choose, and every
    // field keeps its empty default.
    juce::Component component;
    const auto result = applyRendererPolicy (component);

    EXPECT_TRUE (result.available.isEmpty());
    EXPECT_TRUE (result.active.isEmpty());
    EXPECT_EQ (result.activeIndex, -1);
    EXPECT_FALSE (result.nativeRequested);
    EXPECT_FALSE (result.nativeApplied);
}

//==============================================================================
/** Drives a watchdog on a simulated clock: timer ticks at its rate, display frames as given. */
struct WatchdogRun
{
    ui::FrameWatchdog watchdog;
    std::vector<std::pair<double, float>> frames; // (time, dt) of every fallback frame
    bool active = true;
    double now = 100.0;

    WatchdogRun()
    {
        // Each fallback frame is logged with the simulated time it fired at; isActive reads the
        // flag the hidden-owner test toggles.
        watchdog.onFrame = [this] (float dt) { frames.emplace_back (now, dt); };
        watchdog.isActive = [this] { return active; };
    }

    void run (double seconds, double vblankEvery = 0.0)
    {
        // One simulated timer tick per period of the watchdog's own frame rate.
        const auto tick = 1.0 / watchdog.frameRateHz;

        for (const auto end = now + seconds; now < end; now += tick)
        {
            // Simulated display frames: lastVBlankSec is set to the latest multiple of vblankEvery
            // at or before now, so it is never older than one period. For example, 100.03 with
            // 0.016 gives 6251 × 0.016 = 100.016. Zero leaves it untouched, as if the display
            // stalled.
            if (vblankEvery > 0.0)
                watchdog.lastVBlankSec = std::floor (now / vblankEvery) * vblankEvery;

            watchdog.checkAt (now);
        }
    }
};

TEST (GlassFrameWatchdog, StaysQuietWhileDisplayFramesArrive)
{
    WatchdogRun run;
    // A display frame every 16 ms, faster than the stall the watchdog waits for.
    run.run (2.0, 0.016);
    EXPECT_TRUE (run.frames.empty());
}

TEST (GlassFrameWatchdog, DrivesFramesAfterAStallWithMeasuredCappedSteps)
{
    WatchdogRun run;
    const auto start = run.now;
    // No display frames at all, so the whole run is one stall.
    run.run (0.5);

    ASSERT_FALSE (run.frames.empty());
    // The first fallback frame comes about 0.25 s into the stall, give or take one tick, and
    // reports one nominal period rather than the stall's length.
    EXPECT_NEAR (run.frames.front().first - start, 0.25, 1.0 / 30.0 + 1e-9);
    EXPECT_NEAR (run.frames.front().second, 1000.0f / 30.0f, 1e-3);

    // Each later frame reports the real gap since the previous one, in milliseconds.
    for (size_t i = 1; i < run.frames.size(); ++i)
        EXPECT_NEAR (run.frames[i].second, 1000.0 * (run.frames[i].first - run.frames[i - 1].first), 1e-3);

    // A blocked message thread: the next frame reports at most 100 ms.
    run.now += 0.7;
    // After the 0.7 s jump with no ticks, the next frame's step is capped at 100 ms instead of the
    // 700 ms that passed.
    run.run (0.01);
    EXPECT_FLOAT_EQ (run.frames.back().second, 100.0f);
}

TEST (GlassFrameWatchdog, ReturningDisplayFramesEndTheFallback)
{
    WatchdogRun run;
    run.run (0.5);
    const auto fallbackFrames = run.frames.size();

    run.run (1.0, 0.016);
    EXPECT_EQ (run.frames.size(), fallbackFrames);
    // A negative lastFallbackSec marks that no fallback is running.
    EXPECT_LT (run.watchdog.lastFallbackSec, 0.0);

    // The next stall starts afresh with one nominal period.
    run.run (0.5);
    ASSERT_GT (run.frames.size(), fallbackFrames);
    EXPECT_NEAR (run.frames[fallbackFrames].second, 1000.0f / 30.0f, 1e-3);
}

TEST (GlassFrameWatchdog, AHiddenOwnerGetsNoFramesAndAFullGracePeriodWhenShown)
{
    WatchdogRun run;
    run.active = false;
    // While the owner is hidden, even a stall with no display frames produces nothing.
    run.run (1.0);
    EXPECT_TRUE (run.frames.empty());

    run.active = true;
    const auto shown = run.now;
    run.run (0.5);
    ASSERT_FALSE (run.frames.empty());
    // The grace period counts from the moment the owner is shown, not from when it was hidden.
    EXPECT_GE (run.frames.front().first - shown, 0.25 - 1e-9);
}

//==============================================================================
float hueDistance (float a, float b)
{
    // Hues wrap at 1, so the distance is the shorter way round: 0.95 and 0.05 are 0.1 apart, not
    // 0.9.
    const auto d = std::abs (a - b);
    return juce::jmin (d, 1.0f - d);
}

TEST (GlassLightMix, EaseGlassSolvesItsTimeCurve)
{
    EXPECT_FLOAT_EQ (glass::easeGlass (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (glass::easeGlass (1.0f), 1.0f);

    for (const auto t : { 0.05f, 0.2f, 0.5f, 0.8f, 0.95f })
    {
        // x is a cubic in t that runs from 0 to 1 (0.58 − 0.06 + 0.48 = 1), and easeGlass(x) must
        // give the cubic ease-out of the same t. For t = 0.5, x = 0.2975 and the result is 0.875.
        const auto x = ((0.58f * t - 0.06f) * t + 0.48f) * t;
        EXPECT_NEAR (glass::easeGlass (x), 1.0f - std::pow (1.0f - t, 3.0f), 1e-4f) << "t = " << t;
    }

    // Strictly rising on every step, with no flat spot or overshoot back.
    auto previous = 0.0f;
    for (int i = 1; i <= 100; ++i)
    {
        const auto e = glass::easeGlass ((float) i / 100.0f);
        EXPECT_GT (e, previous);
        previous = e;
    }
}

TEST (GlassLightMix, TravelsTheShortWayRoundAndLandsExactlyOnTarget)
{
    glass::LightMix mix;
    mix.jumpTo (juce::Colour::fromHSV (0.95f, 0.8f, 0.9f, 1.0f));
    const auto target = juce::Colour::fromHSV (0.05f, 0.8f, 0.9f, 0.5f);
    mix.setTarget (target);
    EXPECT_FLOAT_EQ (mix.durationMs, 280.0f);

    // Every 20 ms the hue stays within 0.05 of red, so the path runs from 0.95 through 0 to 0.05
    // and never the long way through 0.5.
    for (mix.elapsedMs = 0.0f; mix.elapsedMs < mix.durationMs; mix.elapsedMs += 20.0f)
        EXPECT_LE (hueDistance (mix.current().getHue(), 0.0f), 0.051f) << "at " << mix.elapsedMs << " ms";

    mix.elapsedMs = mix.durationMs;
    // At the full duration the result is the target exactly, alpha included.
    EXPECT_EQ (mix.current(), target);
}

TEST (GlassLightMix, RetargetingTheSameColourKeepsTheRunningTransition)
{
    glass::LightMix mix;
    mix.jumpTo (juce::Colour (0xffff4a2b));
    mix.setTarget (juce::Colour (0xff3d8bff));
    mix.elapsedMs = 100.0f;

    // Setting the same target again neither restarts nor resets the running transition.
    mix.setTarget (juce::Colour (0xff3d8bff));
    EXPECT_FLOAT_EQ (mix.elapsedMs, 100.0f);
    EXPECT_TRUE (mix.isRunning());
}

TEST (GlassLightMix, FromGreyOnlySaturatesInTheTargetHue)
{
    glass::LightMix mix;
    // Grey has no hue of its own, so the transition takes the target's hue from the start and only
    // saturation rises. The loop starts at 20 ms, since at 0 ms the colour is still grey.
    mix.jumpTo (juce::Colour (0xff808080));
    const auto target = juce::Colour::fromHSV (0.62f, 0.9f, 0.9f, 1.0f);
    mix.setTarget (target);

    for (mix.elapsedMs = 20.0f; mix.elapsedMs < mix.durationMs; mix.elapsedMs += 40.0f)
        EXPECT_LT (hueDistance (mix.current().getHue(), 0.62f), 0.01f) << "at " << mix.elapsedMs << " ms";
}

//==============================================================================
TEST (GlassColourMaths, LuminousTailWarmsOnlyWithWarmKeys)
{
    const auto tail = juce::Colour::fromHSV (0.55f, 0.3f, 0.7f, 1.0f);

    // A blue key (220°) and a grey key both leave the tail colour untouched.
    EXPECT_EQ (glass::luminousTail (juce::Colour::fromHSV (220.0f / 360.0f, 0.9f, 0.9f, 1.0f), tail), tail);
    EXPECT_EQ (glass::luminousTail (juce::Colour (0xff808080), tail), tail);

    // A red key turns the tail to red at full saturation while it keeps the tail's brightness of
    // 0.7.
    const auto red = glass::luminousTail (juce::Colour (0xffff0000), tail);
    EXPECT_NEAR (hueDistance (red.getHue(), 0.0f), 0.0f, 0.005f);
    EXPECT_NEAR (red.getSaturation(), 1.0f, 0.01f);
    EXPECT_NEAR (red.getBrightness(), 0.7f, 0.01f);

    // Saturation 0.1 gives t = 0.4: 40 % of the way from 0.3 toward 1.35 * 0.3.
    const auto orange = glass::luminousTail (juce::Colour::fromHSV (30.0f / 360.0f, 0.1f, 0.9f, 1.0f), tail);
    EXPECT_NEAR (orange.getSaturation(), 0.3f + (0.405f - 0.3f) * 0.4f, 0.01f);
    EXPECT_NEAR (orange.getHue(), 30.0f / 360.0f, 0.01f);
}

TEST (GlassColourMaths, MeterTintMovesAQuarterOfTheShortWay)
{
    const auto base = juce::Colour::fromHSV (0.95f, 0.4f, 0.8f, 0.5f);
    const auto tinted = glass::FlatMeter::tintToward (base, juce::Colour::fromHSV (0.05f, 0.8f, 0.4f, 1.0f));

    // The hue moves a quarter of the 0.1 gap across 0, giving 0.975. Saturation goes from 0.4 a
    // quarter of the way to 0.8, giving 0.5, and brightness from 0.8 toward 0.4 gives 0.7. Alpha
    // stays the base's.
    EXPECT_NEAR (tinted.getHue(), 0.975f, 0.005f);
    EXPECT_NEAR (tinted.getSaturation(), 0.5f, 0.01f);
    EXPECT_NEAR (tinted.getBrightness(), 0.7f, 0.01f);
    EXPECT_EQ (tinted.getAlpha(), base.getAlpha());
}

//==============================================================================
TEST (GlassCapSprites, KeyColoursShareWithinHalfAStep)
{
    // The accent sits on the key grid: hue in 24ths, saturation and brightness in 16ths.
    const auto accent = juce::Colour::fromHSV (3.0f / 24.0f, 12.0f / 16.0f, 14.0f / 16.0f, 1.0f);
    const auto key = glass::capKeyColour (accent);

    // Alpha plays no part in the key, and shifts of 0.4 of a step keep the same key while 0.6 of a
    // step in hue or saturation yields another.
    EXPECT_EQ (glass::capKeyColour (accent.withAlpha (0.3f)), key);
    EXPECT_EQ (glass::capKeyColour (juce::Colour::fromHSV (3.4f / 24.0f, 12.4f / 16.0f, 13.6f / 16.0f, 1.0f)), key);
    EXPECT_NE (glass::capKeyColour (juce::Colour::fromHSV (3.6f / 24.0f, 12.0f / 16.0f, 14.0f / 16.0f, 1.0f)), key);
    EXPECT_NE (glass::capKeyColour (juce::Colour::fromHSV (3.0f / 24.0f, 12.6f / 16.0f, 14.0f / 16.0f, 1.0f)), key);
}

TEST (GlassCapSprites, SpriteSizeCoversCapAndShadowAtThePixelScale)
{
    // The image edge in pixels grows beyond the cap's size times the scale to hold the shadow, as
    // in 10 at 1 giving 16 and 20 at 2 giving 64.
    const struct { int size; float scale; int pixels; } cases[] {
        { 10, 1.0f, 16 }, { 20, 2.0f, 64 }, { 5, 1.0f, 14 }, { 13, 1.5f, 32 },
    };

    for (const auto& c : cases)
    {
        const auto image = glass::renderTactileCap (c.size, juce::Colour (0xffff4a2b), c.scale);
        EXPECT_EQ (image.getWidth(), c.pixels) << c.size << " at " << c.scale;
        EXPECT_EQ (image.getHeight(), c.pixels);
    }
}

// Images compare equal when they share pixel data, so a re-render shows as a new image. The
// test keeps the old images alive so that their memory cannot be reused for the new ones.
juce::Image sprite (glass::GlassLookAndFeel& look, int size, float scale)
{
    return look.capSpriteFor (size, scale);
}

TEST (GlassCapSprites, CacheReRendersOnlyOnAQuantisedAccentOrScaleChange)
{
    glass::GlassLookAndFeel look;
    const auto hi = juce::Colour (0xffffffff);
    look.setAccent (juce::Colour::fromHSV (3.0f / 24.0f, 0.75f, 0.875f, 1.0f), hi);

    // Different sizes give different images, and asking again for a size returns the cached image.
    const auto small = sprite (look, 20, 1.0f);
    const auto large = sprite (look, 40, 1.0f);
    EXPECT_TRUE (small != large);
    EXPECT_TRUE (sprite (look, 20, 1.0f) == small);

    // This accent moves less than half a step on every axis, so it quantises to the same key and
    // both cached sprites are reused.
    look.setAccent (juce::Colour::fromHSV (3.3f / 24.0f, 0.76f, 0.87f, 1.0f), hi);
    EXPECT_TRUE (sprite (look, 20, 1.0f) == small);
    EXPECT_TRUE (sprite (look, 40, 1.0f) == large);

    // A whole hue step gives a new key, so the sprite is drawn again and then cached under it.
    look.setAccent (juce::Colour::fromHSV (4.0f / 24.0f, 0.75f, 0.875f, 1.0f), hi);
    const auto retinted = sprite (look, 20, 1.0f);
    EXPECT_TRUE (retinted != small);
    EXPECT_TRUE (sprite (look, 20, 1.0f) == retinted);

    // The same size at another scale is a separate entry: 20 points at scale 2 is 64 pixels.
    const auto sharp = sprite (look, 20, 2.0f);
    EXPECT_TRUE (sharp != retinted);
    EXPECT_EQ (sharp.getWidth(), 64);
    EXPECT_TRUE (sprite (look, 20, 2.0f) == sharp);
}

TEST (GlassCapSprites, TheLeastRecentlyUsedSizeMakesRoomForANewOne)
{
    glass::GlassLookAndFeel look;
    std::vector<juce::Image> sprites;

    // Sizes 10 to 33 give twenty-four entries. The test expects adding size 34 to displace just
    // the least recently used one.
    for (int size = 10; size < 34; ++size)
        sprites.push_back (sprite (look, size, 1.0f));

    sprite (look, 10, 1.0f); // size 11 is now the oldest
    sprite (look, 34, 1.0f);

    // Size 10 was touched again and size 12 was never displaced, so both return their first
    // images, while size 11 has to be drawn anew.
    EXPECT_TRUE (sprite (look, 10, 1.0f) == sprites[0]);
    EXPECT_TRUE (sprite (look, 12, 1.0f) == sprites[2]);
    EXPECT_TRUE (sprite (look, 11, 1.0f) != sprites[1]);
}
} // namespace
