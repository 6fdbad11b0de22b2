/*
 * Tests when the update checker considers a check due and what notice it offers for a given
 * result. Each schedule case stores settings or environment values first and calls configure
 * afterwards, because the checker picks up the stored check time and the enabling switches when it
 * is configured and asked. The back-off test swaps in a clock and a random source so that every
 * wait can be stepped to the exact millisecond. The notice test builds an Info by hand, with a
 * dismissed version, and checks which link a notice opens.
 */
#include "updates/Checker.h"
#include "updates/UpdateNotice.h"

#include <gtest/gtest.h>
#include <vector>

using namespace kalder::updates;

namespace
{
    // Writes through a fresh Settings handle into the shared settings, so the next Checker to be
    // configured reads the value back.
    void storeSetting (const juce::String& key, const juce::String& value)
    {
        plexa::ui::Settings().setValue (key, value);
    }

    // Times are in milliseconds, the unit of juce::Time::currentTimeMillis.
    constexpr juce::int64 kMinute = 60000;
    constexpr juce::int64 kHour = 60 * kMinute;
}

TEST (UpdateSchedule, ChecksOncePerDayAndTreatsACheckInTheFutureAsStale)
{
    const auto now = juce::Time::currentTimeMillis();

    struct Case { const char* label; juce::String checkedAt; bool due; };

    // A missing or unreadable time counts as due. Due starts just past 24 hours: 24 h minus a
    // minute is not due, 24 h plus a minute is. Any time ahead of now, even by an hour, counts as
    // stale and so due.
    const Case cases[] = {
        { "never checked", "0", true },
        { "unreadable", "soon", true },
        { "an hour ago", juce::String (now - kHour), false },
        { "almost a day ago", juce::String (now - 24 * kHour + kMinute), false },
        { "over a day ago", juce::String (now - 24 * kHour - kMinute), true },
        { "an hour ahead", juce::String (now + kHour), true },
        { "years ahead", juce::String (now + 5 * 365 * 24 * kHour), true },
    };

    for (const auto& c : cases)
    {
        Checker checker;
        // Forces checks on, so only the stored time decides the result.
        checker.setEnabledOverride (1);
        storeSetting ("updates.Day.checkedAt", c.checkedAt);
        // The product "Day" selects the key "updates.Day.checkedAt" stored just above.
        checker.configure ("Day", "1.1.13");
        EXPECT_EQ (checker.isDue(), c.due) << c.label;
    }
}

TEST (UpdateSchedule, FollowsTheOverrideThenTheEnvironmentThenThePreference)
{
    // An override of -1 leaves the decision to the variable and then to the preference. An empty
    // or "0" variable disables checks even when the preference allows them, and an override beats
    // both.
    struct Case { int override; const char* variable; bool preference; bool due; };

    const Case cases[] = {
        { -1, nullptr, true, true },
        { -1, nullptr, false, false },
        { -1, "", true, false },   // set but empty still disables
        { -1, "0", true, false },
        { 1, "1", false, true },
        { 0, nullptr, true, false },
    };

    for (const auto& c : cases)
    {
        // Each case sets or clears the variable, so nothing carries over from the case before.
        if (c.variable != nullptr)
            ::setenv (Checker::disablingVariable, c.variable, 1);
        else
            ::unsetenv (Checker::disablingVariable);

        plexa::ui::Settings().setBool ("checkForUpdates", c.preference);

        Checker checker;
        checker.setEnabledOverride (c.override);
        checker.configure ("Switch", "1.1.13");
        EXPECT_EQ (checker.isDue(), c.due) << c.override << ' ' << (c.variable != nullptr ? c.variable : "unset")
                                           << ' ' << c.preference;
    }

    ::unsetenv (Checker::disablingVariable);
    // Clears the variable and turns the preference back on, so the tests that follow start with
    // checks allowed.
    plexa::ui::Settings().setBool ("checkForUpdates", true);
}

TEST (UpdateBackOff, WaitsFromOneMinuteDoublingToSixHoursPlusUpToAQuarter)
{
    // Base waits in minutes double from 1 to 256. The next step, 512, is capped at 360, which is
    // six hours, and the extra entries show the cap holds.
    const juce::int64 bases[] = { 1, 2, 4, 8, 16, 32, 64, 128, 256, 360, 360, 360, 360, 360, 360, 360, 360, 360, 360, 360 };

    // The random source returns either 0 or its whole bound, which covers both ends of the jitter
    // range.
    for (const bool jitterAtMost : { false, true })
    {
        juce::int64 now = 5000;
        juce::int64 lastBound = -1;

        Checker checker;
        checker.setEnabledOverride (1);
        // now is captured by reference, so moving it moves the checker's clock.
        checker.setClock ([&now] { return now; });
        // Records the bound the checker asks for, so the test can check it is a quarter of the
        // base.
        checker.setRandomSource ([&] (juce::int64 bound) { lastBound = bound; return jitterAtMost ? bound : 0; });
        checker.configure ("Backoff", "1.1.13");

        for (const auto minutes : bases)
        {
            const auto base = minutes * kMinute;
            // For example, at 4 minutes the base is 240000 ms, and the wait is 300000 ms with the
            // full jitter.
            const auto wait = base + (jitterAtMost ? base / 4 : 0);

            checker.noteResult (false);
            EXPECT_EQ (lastBound, base / 4);

            // One millisecond short of the wait the check is not due; at the exact wait it is.
            now += wait - 1;
            EXPECT_FALSE (checker.isDue()) << minutes << " min";
            now += 1;
            EXPECT_TRUE (checker.isDue()) << minutes << " min";
        }

        // Another failure at the cap still blocks. A success then lifts the back-off at once.
        checker.noteResult (false);
        EXPECT_FALSE (checker.isDue());
        checker.noteResult (true);
        EXPECT_TRUE (checker.isDue());

        // A success starts the doubling again from one minute.
        checker.noteResult (false);
        // After the success, a failure waits only one minute again, plus up to a quarter of that.
        now += kMinute + (jitterAtMost ? kMinute / 4 : 0);
        EXPECT_TRUE (checker.isDue());
    }
}

TEST (UpdateNoticeModel, OffersNewerUndismissedVersionsAndOpensOnlyTrustedLinks)
{
    const Service service;
    const juce::String fallback = "https://kalder.audio/downloads";

    struct Case
    {
        const char* latest;
        const char* current;
        const char* dismissed;
        juce::String download;
        bool available;
        juce::String opens;
    };

    // A notice is available only when latest is newer than current and is not the dismissed
    // version. Versions compare by number, so 1.1.9 is older than 1.1.13, though it sorts after it
    // as text. A download link that fails the check leads to the fallback page instead.
    const Case cases[] = {
        { "1.2.0", "1.1.13", "", "https://kalder.audio/d/nimb-1.2.0.pkg", true, "https://kalder.audio/d/nimb-1.2.0.pkg" },
        { "1.2.0", "1.1.13", "1.2.0", "", false, fallback },
        { "1.3.0", "1.1.13", "1.2.0", "", true, fallback },
        { "1.1.13", "1.1.13", "", "", false, fallback },
        { "1.1.9", "1.1.13", "", "", false, fallback },
        { "", "1.1.13", "", "", false, fallback },
        { "1.2.0", "", "", "", false, fallback },
        // A download link edited into the shared file is checked again before it is opened.
        { "1.2.0", "1.1.13", "", "https://kalder.audio/x\" && touch /tmp/owned \"", true, fallback },
        { "1.2.0", "1.1.13", "", "file:///etc/passwd", true, fallback },
        { "1.2.0", "1.1.13", "", "https://evil.example/nimb.pkg", true, fallback },
    };

    for (const auto& c : cases)
    {
        Info info;
        info.latestVersion = c.latest;
        info.currentVersion = c.current;
        info.downloadUrl = c.download;

        const UpdateNotice notice (info, c.dismissed, service);
        EXPECT_EQ (notice.isAvailable(), c.available) << c.latest << " over " << c.current;
        EXPECT_EQ (notice.downloadUrl(), c.opens) << c.download;
    }

    // Fixes the exact wording of the notice's title, detail and button.
    Info info;
    info.latestVersion = "1.2.0";
    info.currentVersion = "1.1.13";
    const UpdateNotice notice (info, {}, service);
    EXPECT_EQ (notice.title(), "UPDATE 1.2.0");
    EXPECT_EQ (notice.detail(), "Version 1.2.0 is available. You have 1.1.13");
    EXPECT_EQ (notice.actionText(), "Download 1.2.0");
}
