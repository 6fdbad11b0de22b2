// The editor's update notice over a checker seeded from the settings file. Nothing here starts a check:
// the notice asks the checker only while its window shows, and these windows never show.

#include "editor/EditorTestKit.h"

#include "PluginProcessor.h"
#include "editor/window/PluginEditor.h"
#include "editor/window/UpdateNoticePill.h"
#include "ui/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using kalder::updates::Checker;
using nimb::ui::UpdateNoticePill;

void storeSetting (const juce::String& key, const juce::var& value)
{
    plexa::ui::Settings().setValue (key, value);
}

// A checker whose cache says `latest` was found a moment ago, for a product of the test's own.
struct CachedAnswer
{
    juce::String product;
    Checker checker;

    CachedAnswer (const juce::String& productKey, const juce::String& latest) : product (productKey)
    {
        cache (latest);
    }

    ~CachedAnswer()
    {
        for (const auto* name : { "latest", "checkedAt", "dismissed" })
            storeSetting (checker.key (name), {});
    }

    void cache (const juce::String& latest)
    {
        storeSetting ("updates." + product + ".latest", latest);
        storeSetting ("updates." + product + ".checkedAt", juce::String (juce::Time::currentTimeMillis()));
        checker.configure (product, "1.1.13", "http://127.0.0.1:9/api/updates");
    }
};

TEST (UpdateNotice, OffersANewerVersionUntilDismissedThenTheNextOne)
{
    CachedAnswer answer ("NoticeNewer", "1.2.0");
    answer.checker.setEnabledOverride (1);
    UpdateNoticePill pill (answer.checker);

    ASSERT_TRUE (pill.isOffered());
    EXPECT_TRUE (pill.isVisible());
    EXPECT_EQ (pill.getNotice().title(), "UPDATE 1.2.0");
    EXPECT_EQ (pill.getNotice().detail(), "Version 1.2.0 is available. You have 1.1.13");
    EXPECT_EQ (pill.getNotice().actionText(), "Download 1.2.0");

    // The cross at the right end dismisses this version.
    pill.setBounds (0, 0, 150, 22);
    pill.mouseUp (nimb::test::mouseEventAt (pill, { 140.0f, 11.0f }, 0));
    EXPECT_FALSE (pill.isOffered());
    EXPECT_FALSE (pill.isVisible());

    answer.cache ("1.2.0");
    pill.refresh();
    EXPECT_FALSE (pill.isOffered());

    answer.cache ("1.2.1");
    pill.refresh();
    EXPECT_TRUE (pill.isOffered());

    for (const auto* notNewer : { "1.1.13", "1.1", "" })
    {
        answer.cache (notNewer);
        pill.refresh();
        EXPECT_FALSE (pill.isOffered()) << notNewer;
    }
}

TEST (UpdateNotice, NeverShowsWithChecksOff)
{
    CachedAnswer answer ("NoticeOff", "2.0.0");
    UpdateNoticePill pill (answer.checker);
    ASSERT_TRUE (pill.isOffered());

    storeSetting ("checkForUpdates", false);
    pill.refresh();
    EXPECT_FALSE (pill.isVisible());
    storeSetting ("checkForUpdates", true);

    ::setenv (Checker::disablingVariable, "", 1);
    pill.refresh();
    EXPECT_FALSE (pill.isVisible());
    ::unsetenv (Checker::disablingVariable);

    answer.checker.setEnabledOverride (0);
    pill.refresh();
    EXPECT_FALSE (pill.isVisible());
}

#if KALDER_UPDATE_CHECK
// In the editor the notice sits at the top of the decay display's plot, between its two readouts, and
// covers no control; the note that says once that the editor checks sits under it, clear of it too.
TEST (UpdateNotice, SitsInTheDisplaysPlotClearOfEveryControl)
{
    storeSetting ("updates.Nrv1.latest", "9.0.0");
    storeSetting ("updates.Nrv1.checkedAt", juce::String (juce::Time::currentTimeMillis()));
    NimbReverbAudioProcessor processor;
    NimbReverbAudioProcessorEditor editor (processor);
    auto& notice = editor.getUpdateNotice();

    ASSERT_TRUE (notice.isVisible());
    const auto plot = editor.getDisplay().getPlotBounds() + editor.getDisplay().getPosition().toFloat();
    EXPECT_TRUE (plot.contains (notice.getBounds().toFloat()));
    EXPECT_NEAR (notice.getBounds().getCentreX(), plot.getCentreX(), 1.0);

    auto& note = editor.getUpdateCheckNote();
    EXPECT_TRUE (plot.contains (note.getBounds().toFloat()));
    EXPECT_NEAR (note.getBounds().getCentreX(), plot.getCentreX(), 1.0);
    EXPECT_FALSE (note.getBounds().intersects (notice.getBounds()));

    for (auto* child : editor.getChildren())
    {
        if (child != &notice && child != &note && child != &editor.getDisplay() && child->isVisible())
        {
            EXPECT_FALSE (child->getBounds().intersects (notice.getBounds())) << child->getName();
            EXPECT_FALSE (child->getBounds().intersects (note.getBounds())) << child->getName();
        }
    }

    storeSetting ("updates.Nrv1.latest", {});
    storeSetting ("updates.Nrv1.checkedAt", {});
}
#endif
} // namespace
