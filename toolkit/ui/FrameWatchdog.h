#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace plexa::ui
{
/** Keeps animation going when display-synchronised frames stop: once no display frame has
    arrived for stallSeconds, it calls onFrame itself at frameRateHz until they return.

    The owner sets the callbacks, starts the timer with startTimerHz (frameRateHz) and writes
    lastVBlankSec on every display frame. All times are seconds on the clock of
    juce::Time::getMillisecondCounterHiRes. */
class FrameWatchdog : public juce::Timer
{
public:
    ~FrameWatchdog() override { stopTimer(); }

    std::function<void (float frameMs)> onFrame;
    std::function<bool()> isActive; // empty: always active
    double stallSeconds = 0.25;
    int frameRateHz = 30;
    double lastVBlankSec = -1.0;
    double watchStartSec = -1.0;
    double lastFallbackSec = -1.0; // -1 while no fallback frames are being driven
    int fallbackFrames = 0;

    /** One watch step at the given time; the timer runs it with the present time. */
    void checkAt (double nowSec);

    /** The present time on the watchdog's clock, in seconds. */
    static double nowSeconds() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

    void timerCallback() override { checkAt (nowSeconds()); }

    static constexpr double longestFrameMs = 100.0;
};
} // namespace plexa::ui
