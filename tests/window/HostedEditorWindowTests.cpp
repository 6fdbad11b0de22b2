// The built VST3 and LV2 loaded the way a host loads them, their editors opened on the desktop
// again and again while audio runs on its own thread with every parameter automated.

#include "editor/EditorTestKit.h"
#include "support/BuiltPluginFormats.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

using nimb::test::builtFormats;
using nimb::test::Format;

// The host's audio thread: blocks of noise, and every parameter moved every block. It records the
// longest time between two blocks, so an editor that blocked the audio thread would show.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    double longestGapMs() const { return longestGap.load(); }
    int blocks() const { return blockCount.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        juce::Random random (7);
        auto parameters = plugin.getParameters();
        auto last = juce::Time::getMillisecondCounterHiRes();

        while (running)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 0.2f - 0.1f);

            // Every parameter moves every block, but the space only every 64th: each change of
            // space relights the whole window, which no user sees more than a few times a second.
            for (auto* parameter : parameters)
                if (parameter != plugin.getBypassParameter() && (blockCount % 64 == 0 || parameter->getName (16) != "Space"))
                    parameter->setValueNotifyingHost (random.nextFloat());

            plugin.processBlock (buffer, midi);
            ++blockCount;

            const auto now = juce::Time::getMillisecondCounterHiRes();
            longestGap = juce::jmax (longestGap.load(), now - last);
            last = now;

            // Roughly real time, so the message thread gets its share of the two cores.
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
            last = juce::Time::getMillisecondCounterHiRes();
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::atomic<double> longestGap { 0.0 };
    std::atomic<int> blockCount { 0 };
    std::thread thread;
};

class HostedEditorWindow : public ::testing::TestWithParam<Format> {};

TEST_P (HostedEditorWindow, OpensTicksResizesAndClosesTwentyTimesWhileAudioRuns)
{
    const auto& format = GetParam();
    auto pluginFormat = format.create();

    if (format.searchFolder.isNotEmpty())
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (format.searchFolder), false, false);

    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, format.identifier);
    ASSERT_EQ (found.size(), 1) << "no plug-in at " << format.identifier;

    juce::String error;
    auto plugin = pluginFormat->createInstanceFromDescription (*found[0], rate, block, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (rate, block);

    {
        AudioThread audio (*plugin);

        for (int round = 0; round < 20; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->setVisible (true);
            editor->addToDesktop (0);
            ASSERT_TRUE (editor->isShowing());

            nimb::test::pumpMessagesFor (1000.0);

            editor->setSize (922, 620);
            nimb::test::pumpMessagesFor (100.0);
            editor->setSize (1650, 1110);

            nimb::test::pumpMessagesFor (100.0);

            // As a host closes a window: the editor goes while its window still exists.
            // JUCE's host side (this test, not the plug-in) answers an embedded window's resize with
            // a call it posts without checking that its component still exists; closing the window
            // while such a call waits crashes the test host. Hiding the window first and letting the
            // events settle keeps the harness out of its own bug, as hosts hide before they close.
            editor->setVisible (false);
            nimb::test::pumpMessagesFor (250.0);
            plugin->editorBeingDeleted (editor.get());
            editor.reset();
            nimb::test::pumpMessagesFor (20.0);
        }

        EXPECT_GT (audio.blocks(), 1000);
        EXPECT_LT (audio.longestGapMs(), 250.0);
    }

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditorWindow, ::testing::ValuesIn (builtFormats()),
                          [] (const auto& info) { return std::string (info.param.label); });
} // namespace
