// Renders the editor's controls without a window: the bar panel with the space card for every
// space (both card pages in the signature space) and one knob in each of its states, at 1x and 2x.
//
//   editor-parts [output-directory]     (default: out/editor-parts)

#include "BarPreview.h"
#include "KnobStateBoard.h"
#include "engine/spaces/SpaceIndex.h"
#include "version/ToolVersion.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "editor/window/NimbLookAndFeel.h"
#include "snapshot/SnapshotOutput.h"


namespace
{
bool writeSnapshots (juce::Component& component, const juce::File& folder, const juce::String& name)
{
    for (const auto scale : { 1, 2 })
        if (! nimb::snapshot::writePicture (component.createComponentSnapshot (component.getLocalBounds(), true, (float) scale),
                                            folder, name + "@" + juce::String (scale) + "x", "editor-parts"))
            return false;

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (nimb::tools::answeredVersion (argc, argv, "editor-parts"))
        return 0;

    const juce::ScopedJuceInitialiser_GUI juce;

    int exitCode = 0;
    const auto folder = nimb::snapshot::outputFolder (argc, argv, "out/editor-parts", "editor-parts", exitCode);

    if (! folder.has_value())
        return exitCode;

    const auto& directory = *folder;

    NimbReverbAudioProcessor processor;
    nimb::ui::NimbLookAndFeel look;

    {
        BarPreview bar (processor.getParameterTree());
        bar.setLookAndFeel (&look);
        bar.setSize (1072 + 2 * BarPreview::margin, 180 + 2 * BarPreview::margin);

        // A few spaces show the predelay synced, or a division waiting for a tempo.
        struct Shot { int space; bool nimbPage; int sync; double bpm; };
        const Shot shots[] { { 0, false, 0, 120.0 }, { 1, false, 6, 120.0 }, { 2, false, 8, 0.0 }, { 3, false, 0, 120.0 },
                             { 4, false, 0, 120.0 }, { 5, false, 7, 96.0 }, { 6, false, 0, 120.0 }, { 7, false, 0, 120.0 },
                             { 7, true, 3, 140.0 } };
        auto& tree = processor.getParameterTree();

        for (const auto& shot : shots)
        {
            auto* sync = tree.getParameter (nimb::param::predelaySync);
            sync->setValueNotifyingHost (sync->convertTo0to1 ((float) shot.sync));
            bar.showSpace (shot.space, shot.nimbPage);
            bar.setReadout (nimb::ui::PredelayReadout::from (shot.sync, shot.bpm, tree.getRawParameterValue (nimb::param::predelay)->load()));
            auto name = "bar-" + nimb::param::spaceNames[shot.space].toLowerCase();

            if (shot.space == nimb::spaces::nimbSpace)
                name << (shot.nimbPage ? "-nimb-page" : "-texture-page");

            if (! writeSnapshots (bar, directory, name))
                return 1;
        }

        bar.setLookAndFeel (nullptr);
    }

    KnobStateBoard knobs (processor.getParameterTree());
    return writeSnapshots (knobs, directory, "knob-states") ? 0 : 1;
}
