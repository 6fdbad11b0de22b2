// Builds the real editor on a processor without a display, lets it tick past its opening and
// renders it to PNG files: every space at the smallest, the default and the largest window size,
// at 1x and 2x, plus a frame in the middle of the opening, the shortcut sheet and the window
// with reduced visual effects, the preset menu open with a few user presets, the save dialog and
// the update notice.
//
//   editor-snapshot [output-directory]     (default: out/editor-snapshot)

#include "Parameters.h"
#include "PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "render/DemoSignal.h"
#include "snapshot/SnapshotOutput.h"
#include "ui/Settings.h"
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

juce::String sizeName (int width, int height) { return juce::String (width) + "x" + juce::String (height); }

// A popup menu drawn item by item with the window's look, as its menu window would draw it: a popup
// needs a desktop window of its own, which this tool does not have.
juce::Image renderMenu (const juce::PopupMenu& menu, juce::LookAndFeel& look, int highlightedId, float scale)
{
    const juce::PopupMenu::Options options;
    std::vector<std::pair<const juce::PopupMenu::Item*, int>> rows;
    int width = 180, height = 0;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        int idealWidth = 0, idealHeight = 0;
        look.getIdealPopupMenuItemSizeWithOptions (it.getItem().text, it.getItem().isSeparator, -1, idealWidth, idealHeight, options);
        width = juce::jmax (width, idealWidth + 24);
        rows.emplace_back (&it.getItem(), idealHeight);
        height += idealHeight;
    }

    const auto border = look.getPopupMenuBorderSizeWithOptions (options);
    const auto w = width + 2 * border, h = height + 2 * border;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    look.drawPopupMenuBackgroundWithOptions (g, w, h, options);
    auto y = border;

    for (const auto& [item, rowHeight] : rows)
    {
        const juce::Rectangle<int> area (border, y, width, rowHeight);

        if (item->isSectionHeader)
            look.drawPopupMenuSectionHeaderWithOptions (g, area, item->text, options);
        else
            look.drawPopupMenuItemWithOptions (g, area, item->itemID != 0 && item->itemID == highlightedId, *item, options);

        y += rowHeight;
    }

    return image;
}

// The window with its preset menu open below the preset box, the canvas grown to hold the whole menu.
void writeOpenPresetMenu (Snapshotter& shots, NimbReverbAudioProcessorEditor& editor, int highlightedId)
{
    auto& box = editor.getPresetBox();

    for (const auto scale : { 1, 2 })
    {
        const auto menu = renderMenu (box.buildPopup(), editor.getLookAndFeel(), highlightedId, (float) scale);
        const auto window = editor.createComponentSnapshot (editor.getLocalBounds(), true, (float) scale);
        const auto menuAt = box.getBounds().getBottomLeft() * scale + juce::Point<int> (0, 2 * scale);
        juce::Image canvas (juce::Image::ARGB, window.getWidth(), juce::jmax (window.getHeight(), menuAt.y + menu.getHeight() + 8 * scale), true);
        juce::Graphics g (canvas);
        g.fillAll (juce::Colour (0xff050608));
        g.drawImageAt (window, 0, 0);
        g.drawImageAt (menu, menuAt.x, menuAt.y);
        shots.write (canvas, "preset-menu@" + juce::String (scale) + "x");
    }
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

    writeOpenPresetMenu (shots, editor, 10101);

    presets.promptSave();
    shots.write (editor, "save-dialog");
    presets.getTopDialog()->exitModalState (0);
}
} // namespace

int main (int argc, char* argv[])
{
    // Settings and presets of the tool's own: the pictures never depend on, nor write into, the user's.
    const auto scratch = juce::File::createTempFile ("editor-snapshot-home");
    scratch.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", scratch.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", scratch.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = nimb::snapshot::outputFolder (argc, argv, "out/editor-snapshot", "editor-snapshot");

    if (! folder.has_value())
        return 1;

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
