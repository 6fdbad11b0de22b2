// The built VST3 and LV2 loaded the way a host loads them, their editors opened on the desktop
// again and again while audio runs on its own thread with every parameter automated.

#include "editor/EditorTestKit.h"
#include "support/BuiltPluginFormats.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <tuple>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

using nimb::test::builtFormats;
using nimb::test::Format;

// The host's audio thread: blocks of noise, and every parameter moved every block. It records the
// longest time between two blocks, so an editor that blocked the audio thread would show, and
// whether every output sample was finite. Paced roughly in real time, or freewheeling as a host
// runs an offline export.
class AudioThread
{
public:
    enum class Pace { realTime, freewheel };

    explicit AudioThread (juce::AudioPluginInstance& p, Pace paceToKeep = Pace::realTime, int samplesPerBlock = block)
        : plugin (p), pace (paceToKeep), blockSize (samplesPerBlock), thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    double longestGapMs() const { return longestGap.load(); }
    int blocks() const { return blockCount.load(); }
    bool outputStayedFinite() const { return finite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        auto parameters = plugin.getParameters();
        auto last = juce::Time::getMillisecondCounterHiRes();

        while (running)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 0.2f - 0.1f);

            // Every parameter moves every block, but the space only every 64th: each change of
            // space relights the whole window, which no user sees more than a few times a second.
            for (auto* parameter : parameters)
                if (parameter != plugin.getBypassParameter() && (blockCount % 64 == 0 || parameter->getName (16) != "Space"))
                    parameter->setValueNotifyingHost (random.nextFloat());

            plugin.processBlock (buffer, midi);
            ++blockCount;
            for (int channel = 0; channel < 2; ++channel)
                if (! std::isfinite (buffer.getMagnitude (channel, 0, blockSize)))
                    finite = false;

            if (pace == Pace::freewheel)
                continue;

            const auto now = juce::Time::getMillisecondCounterHiRes();
            longestGap = juce::jmax (longestGap.load(), now - last);
            last = now;

            // Roughly real time, so the message thread gets its share of the two cores.
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
            last = juce::Time::getMillisecondCounterHiRes();
        }
    }

    juce::AudioPluginInstance& plugin;
    const Pace pace;
    const int blockSize;
    std::atomic<bool> running { true };
    std::atomic<bool> finite { true };
    std::atomic<double> longestGap { 0.0 };
    std::atomic<int> blockCount { 0 };
    std::thread thread;
};

std::unique_ptr<juce::AudioPluginFormat> loadedFormat (const Format& format, juce::PluginDescription& description)
{
    auto pluginFormat = format.create();

    if (format.searchFolder.isNotEmpty())
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (format.searchFolder), false, false);

    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, format.identifier);
    if (found.size() != 1)
        return nullptr;

    description = *found[0];
    return pluginFormat;
}

// As a host closes a window: the editor goes while its window still exists.
// JUCE's host side (this test, not the plug-in) answers an embedded window's resize with
// a call it posts without checking that its component still exists; closing the window
// while such a call waits crashes the test host. Hiding the window first and letting the
// events settle keeps the harness out of its own bug, as hosts hide before they close.
void closeEditor (juce::AudioPluginInstance& plugin, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    editor->setVisible (false);
    nimb::test::pumpMessagesFor (250.0);
    plugin.editorBeingDeleted (editor.get());
    editor.reset();
    nimb::test::pumpMessagesFor (20.0);
}

class HostedEditorWindow : public ::testing::TestWithParam<Format> {};

TEST_P (HostedEditorWindow, OpensTicksResizesAndClosesTwentyTimesWhileAudioRuns)
{
    juce::PluginDescription description;
    auto pluginFormat = loadedFormat (GetParam(), description);
    ASSERT_NE (pluginFormat, nullptr) << "no plug-in at " << GetParam().identifier;

    juce::String error;
    auto plugin = pluginFormat->createInstanceFromDescription (description, rate, block, error);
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
            closeEditor (*plugin, editor);
        }

        EXPECT_GT (audio.blocks(), 1000);
#if ! NIMB_SANITIZED_BUNDLES
        EXPECT_LT (audio.longestGapMs(), 250.0);
#endif
    }

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditorWindow, ::testing::ValuesIn (builtFormats()),
                          [] (const auto& info) { return std::string (info.param.label); });

// A host session's whole life, round after round, with the plug-in's window open or not: the
// plug-in comes back from the last saved session, plays, is exported offline (freewheeling, in
// blocks of another size), plays again, is saved while audio runs, and closes. Run under
// AddressSanitizer (scripts/sanitize.sh), it is where a memory fault of opening, exporting or
// closing would show; in any build, the output has to stay finite throughout.
class HostedSession : public ::testing::TestWithParam<std::tuple<Format, bool>> {};

TEST_P (HostedSession, PlaysExportsSavesAndClosesRoundAfterRound)
{
    const auto& [format, withEditor] = GetParam();
    juce::PluginDescription description;
    auto pluginFormat = loadedFormat (format, description);
    ASSERT_NE (pluginFormat, nullptr) << "no plug-in at " << format.identifier;
    constexpr int exportBlock = 2048;

    juce::MemoryBlock saved;
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        juce::String error;
        auto plugin = pluginFormat->createInstanceFromDescription (description, rate, block, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (rate, block);
        if (! saved.isEmpty())
            plugin->setStateInformation (saved.getData(), (int) saved.getSize());

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        if (withEditor)
        {
            editor.reset (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->setVisible (true);
            editor->addToDesktop (0);
        }

        {
            AudioThread playing (*plugin);
            nimb::test::pumpMessagesFor (300.0);
            EXPECT_TRUE (playing.outputStayedFinite());
        }

        plugin->releaseResources();
        plugin->setNonRealtime (true);
        plugin->prepareToPlay (rate, exportBlock);
        {
            AudioThread exporting (*plugin, AudioThread::Pace::freewheel, exportBlock);
            nimb::test::pumpMessagesFor (300.0);
            EXPECT_GT (exporting.blocks(), 0);
            EXPECT_TRUE (exporting.outputStayedFinite());
        }
        plugin->releaseResources();
        plugin->setNonRealtime (false);
        plugin->prepareToPlay (rate, block);

        {
            AudioThread playing (*plugin);
            nimb::test::pumpMessagesFor (100.0);
            plugin->getStateInformation (saved);
            nimb::test::pumpMessagesFor (100.0);
            EXPECT_TRUE (playing.outputStayedFinite());
        }
        ASSERT_FALSE (saved.isEmpty());

        if (editor != nullptr)
            closeEditor (*plugin, editor);
        plugin->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSession, ::testing::Combine (::testing::ValuesIn (builtFormats()), ::testing::Bool()),
                          [] (const auto& info) {
                              return std::string (std::get<0> (info.param).label) + (std::get<1> (info.param) ? "_WithEditor" : "_NoEditor");
                          });
} // namespace
