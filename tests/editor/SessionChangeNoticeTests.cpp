// The host hears of every change the editor makes to the session outside the parameters (the program picked
// in the preset box, the compare slots, the MIX lock, the user preset shown), so it marks the project changed
// and shows the right program. A host that answers by saving the session on another thread must not wait.

#include "editor/PresetTestKit.h"

#include "PluginProcessor.h"
#include "editor/window/PluginEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

namespace
{
// Each host notice is counted by the two flags it carries, and answered the way a saving host
// would: another thread reads the state while the notifying thread waits up to 10 seconds for it.
// A notice with both flags set counts once in each tally.
struct HostEar : juce::AudioProcessorListener
{
    explicit HostEar (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }

    ~HostEar() override
    {
        // The listener comes off before the threads are joined, so no notice can start another
        // thread during the join. Destroying a std::thread that is still joinable terminates the
        // program.
        processor.removeListener (this);
        joinAskers();
    }

    // Parameter changes are ignored here, because only notices outside the parameters are under
    // test.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged ? 1 : 0;
        stateChanges += details.nonParameterStateChanged ? 1 : 0;

        // The promise is shared with the thread, so it stays alive when the wait below times out
        // and the thread sets it after this callback has returned.
        auto answer = std::make_shared<std::promise<void>>();
        auto ready = answer->get_future();
        askers.emplace_back ([this, answer]
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            answer->set_value();
        });

        // Generous: only a notice sent while holding the lock the state needs never gets its answer.
        answeredWhileTold = answeredWhileTold && ready.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    }

    // Called before the tallies are read, so every state read that a notice started has finished
    // first.
    void joinAskers()
    {
        for (auto& asker : askers)
            asker.join();
        askers.clear();
    }

    juce::AudioProcessor& processor;
    int programChanges = 0, stateChanges = 0;
    bool answeredWhileTold = true;
    std::vector<std::thread> askers;
};

// Depth-first search that checks each child before that child's descendants. It returns the first
// button whose text matches exactly, or nullptr when no button does.
juce::Button* buttonWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = buttonWithText (*child, text))
            return found;
    }

    return nullptr;
}

struct SessionChangeNotice : ::testing::Test
{
    nimb::test::ScopedStandInDisplay screen;
    NimbReverbAudioProcessor processor;
    // Declared after `processor`, so the processor exists when its user preset store names this
    // folder.
    juce::File folder = juce::File (juce::String::fromUTF8 (processor.makeUserPresetAdapter().makeStore().directories.front().c_str()));
    std::unique_ptr<NimbReverbAudioProcessorEditor> editor;

    SessionChangeNotice()
    {
        // The folder is emptied before the editor is built, so the editor starts with no user
        // presets.
        folder.deleteRecursively();
        editor = std::make_unique<NimbReverbAudioProcessorEditor> (processor);
    }

    ~SessionChangeNotice() override
    {
        // The editor goes first, so it is gone before its preset folder is deleted.
        editor.reset();
        folder.deleteRecursively();
    }

    void click (const char* text)
    {
        auto* button = buttonWithText (*editor, text);
        ASSERT_NE (button, nullptr) << text;
        button->triggerClick(); // what a press, the Return key or a screen reader does
        nimb::test::pumpMessagesFor (20);
    }

    void choose (int itemId)
    {
        editor->getPresetBox().handleResult (itemId);
        nimb::test::pumpMessagesFor (20);
    }

    // Returns 0 when the list read after building the popup has any entry, and -1 otherwise. With
    // one preset, 10100 + 0 picks item 10100.
    int firstUserPreset()
    {
        editor->getPresetBox().buildPopup();
        return editor->getUserPresets().getEntries().empty() ? -1 : 0;
    }
};

TEST_F (SessionChangeNotice, EveryChangeOutsideTheParametersReachesTheHost)
{
    auto& menu = editor->getUserPresets();

    // The cases run in order on one processor and editor, and each expected count depends on what
    // the earlier cases left. "B while B is active" expects no notice because the case before it
    // made B active. Picking program 3 a second time still expects both notices.
    const struct
    {
        const char* action;
        std::function<void()> act;
        int programChanges, stateChanges;
    } cases[] = {
        { "a program picked in the box", [&] { choose (3); }, 1, 1 },
        { "the same program picked again", [&] { choose (3); }, 1, 1 },
        { "B", [&] { click ("B"); }, 0, 1 },
        { "B while B is active", [&] { click ("B"); }, 0, 0 },
        { "A", [&] { click ("A"); }, 0, 1 },
        { "the A/B key", [&] { editor->keyPressed (juce::KeyPress ('a')); }, 0, 1 },
        { "COPY", [&] { click ("COPY"); }, 0, 1 },
        { "LOCK on", [&] { click ("LOCK"); }, 0, 1 },
        { "LOCK off", [&] { click ("LOCK"); }, 0, 1 },
        { "a user preset saved", [&] { choose (10001); nimb::test::answerDialog (menu, 1, "Mine"); }, 0, 1 },
        { "a user preset loaded", [&] { choose (10100 + firstUserPreset()); }, 0, 1 },
        { "the shown user preset renamed", [&] { choose (10500 + firstUserPreset()); nimb::test::answerDialog (menu, 1, "Ours"); }, 0, 1 },
        { "the shown user preset deleted", [&] { choose (10900 + firstUserPreset()); nimb::test::answerDialog (menu, 1); }, 0, 1 },
    };

    for (const auto& c : cases)
    {
        // A fresh listener for each case starts both tallies at zero and fails only that case when
        // a state read is blocked.
        HostEar host (processor);
        c.act();
        host.joinAskers();
        EXPECT_EQ (host.programChanges, c.programChanges) << c.action;
        EXPECT_EQ (host.stateChanges, c.stateChanges) << c.action;
        EXPECT_TRUE (host.answeredWhileTold) << c.action << ": the state waited for the notifying thread";
    }

    // The program picked by item 3 is still current after all the later actions, and the two LOCK
    // clicks leave MIX unlocked.
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_FALSE (processor.isMixLocked());
}
} // namespace
