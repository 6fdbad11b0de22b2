// Builds the real editor on a processor without a display, lets it tick past its opening and
// renders it to PNG files: every space at the smallest, the default and the largest window size,
// at 1x and 2x, plus a frame in the middle of the opening, the shortcut sheet and the window
// with reduced visual effects, the preset menu open with a few user presets (and with a bank's
// submenu open), the save dialog with a typed name and the update notice.
//
//   editor-snapshot [output-directory]     (default: out/editor-snapshot)

#include "Parameters.h"
#include "PluginProcessor.h"
#include "editor/window/PluginEditor.h"
#include "render/DemoSignal.h"
#include "snapshot/SnapshotOutput.h"
#include "ui/Settings.h"
#include "version/ToolVersion.h"
#include "../../tests/editor/EditorTestKit.h"
#include "../../tests/editor/StandInDisplay.h"

#include <cstdlib>

namespace
{
constexpr double frameMs = 1000.0 / 60.0;

struct Snapshotter
{
    juce::File directory;
    bool ok = true;

    void write (const juce::Image& image, const juce::String& name)
    {
        ok = nimb::snapshot::writePicture (image, directory, name, "editor-snapshot") && ok;
    }

    void write (juce::Component& component, const juce::String& name, std::initializer_list<int> scales = { 1, 2 })
    {
        for (const auto scale : scales)
            write (component.createComponentSnapshot (component.getLocalBounds(), true, (float) scale),
                   name + "@" + juce::String (scale) + "x");
    }
};

// Plays the demo phrase through the processor so the display and the meters have a tail to show.
void playDemo (NimbReverbAudioProcessor& processor, NimbReverbAudioProcessorEditor& editor, double& nowMs, int space)
{
    constexpr double rate = 48000.0;
    constexpr int block = 800; // one 60 Hz frame
    const auto dry = nimb::render::makeDemoSignal (rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    processor.setPlayConfigDetails (2, 2, rate, block);
    processor.prepareToPlay (rate, block);
    auto* parameter = processor.getParameterTree().getParameter (nimb::param::space);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) space));

    const auto frames = juce::jmin (dry.getNumSamples() / block, 150);

    for (int frame = 0; frame < frames; ++frame)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, dry, juce::jmin (channel, dry.getNumChannels() - 1), frame * block, block);

        processor.processBlock (buffer, midi);
        nowMs += frameMs;
        editor.advanceFrame (nowMs);
    }
}

// Plays four bursts of noise, each left to ring for three seconds, through Hall at DECAY 2.5 s
// with a darkening contour, the window ticking once per 60 Hz frame: the decay display measures
// the free decays and draws its rings.
void playBursts (NimbReverbAudioProcessor& processor, NimbReverbAudioProcessorEditor& editor, double& nowMs)
{
    constexpr double rate = 48000.0;
    constexpr int block = 800;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (11);

    processor.setPlayConfigDetails (2, 2, rate, block);
    processor.prepareToPlay (rate, block);
    const auto set = [&] (const juce::String& id, float value) {
        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    set (nimb::param::space, 0.0f);
    set (nimb::param::decay, 2.5f);
    const float contour[] { 1.6f, 1.3f, 1.0f, 0.75f, 0.5f, 0.35f };
    for (int band = 0; band < 6; ++band)
        set (nimb::param::decayBandId (band), contour[band]);

    const auto framesPerBurst = (int) (3.5 * rate / block), soundingFrames = (int) (0.5 * rate / block);
    for (int frame = 0; frame < 4 * framesPerBurst; ++frame)
    {
        buffer.clear();
        if (frame % framesPerBurst < soundingFrames)
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (channel, i, 0.5f * (random.nextFloat() - 0.5f));
        processor.processBlock (buffer, midi);
        nowMs += frameMs;
        editor.advanceFrame (nowMs);
    }
}

juce::String sizeName (int width, int height) { return juce::String (width) + "x" + juce::String (height); }

// Highlights the item called `text` of the open menu built from `popup` with the down arrow key, one press
// per item the key stops at (the pointer of a user is not there to hover), and opens its submenu with the
// right arrow key when asked.
void highlightItem (juce::Component& menuWindow, const juce::PopupMenu& popup, const juce::String& text, bool openSubMenu)
{
    int presses = 0;

    for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator || item.isSectionHeader || ! item.isEnabled || (item.itemID == 0 && item.subMenu == nullptr))
            continue;

        ++presses;

        if (item.text == text)
            break;
    }

    for (int i = 0; i < presses; ++i)
        menuWindow.keyPressed (juce::KeyPress (juce::KeyPress::downKey));

    if (openSubMenu)
        menuWindow.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
}

// The window with its preset menu open below the preset box. The menu is the real one, built by the box and
// drawn by JUCE with the editor's look, exactly as it opens for a user; only, with no desktop to open a window
// on, it opens inside a canvas that holds the window and the screen below it.
void writeOpenPresetMenu (Snapshotter& shots, NimbReverbAudioProcessorEditor& editor, const juce::String& highlighted,
                          bool openSubMenu, const juce::String& name)
{
    auto& box = editor.getPresetBox();
    juce::Component canvas;
    canvas.setSize (editor.getWidth(), 1080);
    canvas.addAndMakeVisible (editor);

    // The menu of the picture before leaves with a fade; until it has gone it is still the modal
    // component, and the keys meant for this menu went to it (now and then a picture showed no menu).
    for (int i = 0; i < 100 && juce::Component::getCurrentlyModalComponent() != nullptr; ++i)
        nimb::test::pumpMessagesFor (10);

    auto popup = box.buildPopup();
    popup.setLookAndFeel (&box.getLookAndFeel());
    popup.showMenuAsync (box.popupOptions().withParentComponent (&canvas));

    if (auto* menu = juce::Component::getCurrentlyModalComponent(); menu != nullptr && menu->getParentComponent() == &canvas)
    {
        // Drawn at once: a menu that finds no focused window of its own closes itself on its next
        // timer tick (20 a second), and with messages pumped here it sometimes had before the picture.
        highlightItem (*menu, popup, highlighted, openSubMenu);

        auto bottom = editor.getBottom();

        for (auto* child : canvas.getChildren())
            bottom = juce::jmax (bottom, child->getBottom());

        for (const auto scale : { 1, 2 })
        {
            const auto area = canvas.getLocalBounds().withHeight (bottom + 8);
            juce::Image picture (juce::Image::ARGB, area.getWidth() * scale, area.getHeight() * scale, true);
            juce::Graphics g (picture);
            g.fillAll (juce::Colour (0xff050608));
            g.drawImageAt (canvas.createComponentSnapshot (area, true, (float) scale), 0, 0);
            shots.write (picture, name + "@" + juce::String (scale) + "x");
        }
    }
    else
    {
        shots.ok = false;
    }

    juce::PopupMenu::dismissAllActiveMenus();
    nimb::test::pumpMessagesFor (50);
    canvas.removeChildComponent (&editor);
}

// The preset box's menu and dialogs, and the update notice, over a preset folder and settings of the
// tool's own.
void writePresetAndUpdatePictures (Snapshotter& shots, NimbReverbAudioProcessor& processor, double& nowMs)
{
    const nimb::test::ScopedStandInDisplay screen;
    {
        juce::StringPairArray answer (false);
        answer.set ("updates.Nrv1.latest", "1.2.0");
        answer.set ("updates.Nrv1.checkedAt", juce::String (juce::Time::currentTimeMillis()));
        plexa::ui::Settings().setValues (answer);
    }

    NimbReverbAudioProcessorEditor editor (processor);
    auto& presets = editor.getUserPresets();

    for (const auto* name : { "Glass Vocal", "Night Drive", "Snare Bloom", "Wide Keys" })
        presets.saveAs (name, true);

    playDemo (processor, editor, nowMs, 7);
    shots.write (editor, "update-notice");

    writeOpenPresetMenu (shots, editor, "Night Drive", false, "preset-menu");
    writeOpenPresetMenu (shots, editor, "Vocals", true, "preset-menu-bank");

    presets.promptSave();

    if (auto* dialog = presets.getTopDialog())
    {
        dialog->getTextField ("name")->setText ("Wide Keys Dark", false);
        shots.write (editor, "save-dialog");
        dialog->dismiss (0);
        nimb::test::pumpMessagesFor (50);
    }
}
} // namespace

int main (int argc, char* argv[])
{
    if (nimb::tools::answeredVersion (argc, argv, "editor-snapshot"))
        return 0;

    // Settings and presets of the tool's own: the pictures never depend on, nor write into, the user's.
    const auto scratch = juce::File::createTempFile ("editor-snapshot-home");
    scratch.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", scratch.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", scratch.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    int exitCode = 0;
    const auto folder = nimb::snapshot::outputFolder (argc, argv, "out/editor-snapshot", "editor-snapshot", exitCode);

    if (! folder.has_value())
        return exitCode;

    Snapshotter shots { *folder };

    NimbReverbAudioProcessor processor;
    double nowMs = 1000.0;

    {
        NimbReverbAudioProcessorEditor editor (processor);

        // The opening, caught half-way: the header has nearly risen, the bottom strip not yet.
        for (int i = 0; i < 9; ++i)
            editor.advanceFrame (nowMs += frameMs);

        shots.write (editor, "opening-halfway");

        for (int space = 0; space < 8; ++space)
        {
            playDemo (processor, editor, nowMs, space);

            for (const auto& [width, height] : { std::pair { 922, 620 }, std::pair { 1100, 740 }, std::pair { 1650, 1110 } })
            {
                editor.setSize (width, height);

                for (int i = 0; i < 4; ++i)
                    editor.advanceFrame (nowMs += frameMs);

                shots.write (editor, "editor-" + nimb::param::spaceNames[space].toLowerCase() + "-" + sizeName (width, height));
            }
        }

        editor.setSize (1100, 740);
        playBursts (processor, editor, nowMs);
        shots.write (editor, "realised-decay");

        editor.showShortcutSheet();
        shots.write (editor, "shortcut-sheet");
    }

    {
        NimbReverbAudioProcessorEditor editor (processor);
        editor.setReducedEffects (true);
        playDemo (processor, editor, nowMs, 7);
        shots.write (editor, "reduced-effects");
    }

    writePresetAndUpdatePictures (shots, processor, nowMs);
    scratch.deleteRecursively();
    return shots.ok ? 0 : 1;
}
