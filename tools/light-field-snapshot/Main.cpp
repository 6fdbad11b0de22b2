// Renders the decay-contour display (nimb::ui::LightField) fed with a real wet tail into PNG
// files at 1x and 2x, without a window: the demo phrase runs through the processor at 48 kHz,
// the display ticks once per 1/60 s of audio, and chosen frames are painted into images.
//
//   light-field-snapshot [output-directory]     (default: out/light-field)

#include "Parameters.h"
#include "PluginProcessor.h"
#include "editor/display/LightField.h"
#include "editor/window/SpaceLights.h"
#include "engine/spaces/SpaceIndex.h"
#include "render/DemoSignal.h"
#include "snapshot/SnapshotOutput.h"
#include "version/ToolVersion.h"

#include "glass/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <iostream>

namespace
{
constexpr double rate = 48000.0;
constexpr int samplesPerFrame = 800; // one display frame at 60 Hz

// The editor's body at its default size: 1100 x 562, with the meter column and the control bar
// reserved, so the plot is 1008 x 364.
constexpr int bodyWidth = 1100, bodyHeight = 562, meterReserve = 92, bottomReserve = 198;

// One processor playing the demo phrase (then silence) into one display.
class Scene
{
public:
    Scene (int space, float decaySeconds, const std::array<float, 6>& contour, int lightSpace)
        : Scene (space, decaySeconds, contour, lightSpace, nimb::render::makeDemoSignal (rate))
    {
    }

    Scene (int space, float decaySeconds, const std::array<float, 6>& contour, int lightSpace, juce::AudioBuffer<float> input)
        : dry (std::move (input))
    {
        set (nimb::param::space, (float) space);
        set (nimb::param::decay, decaySeconds);
        set (nimb::param::mix, 35.0f);
        for (int band = 0; band < 6; ++band)
            set (nimb::param::decayBandId (band), contour[(size_t) band]);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (rate, samplesPerFrame);
        processor.prepareToPlay (rate, samplesPerFrame);

        field = std::make_unique<nimb::ui::LightField> (processor);
        field->setUiScale (1.0f);
        field->setMeterReserve (meterReserve);
        field->setBounds (0, 0, bodyWidth, bodyHeight);
        field->setBottomReserve (bottomReserve);
        const auto& light = nimb::theme::spaceLight (lightSpace);
        field->setLight (light.key, light.tint, light.glow, nimb::spaces::wrap (lightSpace) == nimb::spaces::nimbSpace);
        field->setVisible (true);
    }

    void set (const juce::String& id, float plain)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // Plays on (the phrase, then silence) until `seconds`, one display frame at a time.
    void runTo (double seconds)
    {
        juce::AudioBuffer<float> block (2, samplesPerFrame);
        juce::MidiBuffer midi;

        while ((double) position / rate < seconds)
        {
            block.clear();
            const auto n = juce::jlimit (0, samplesPerFrame, dry.getNumSamples() - position);
            for (int channel = 0; channel < 2 && n > 0; ++channel)
                block.copyFrom (channel, 0, dry, channel, position, n);

            processor.processBlock (block, midi);
            position += samplesPerFrame;
            field->frameTick();
        }
    }

    nimb::ui::LightField& display() { return *field; }

private:
    NimbReverbAudioProcessor processor;
    juce::AudioBuffer<float> dry;
    int position = 0;
    std::unique_ptr<nimb::ui::LightField> field;
};

// Half-second bursts of noise, each left to ring for three seconds: free decays to measure.
juce::AudioBuffer<float> noiseBursts (int bursts)
{
    const auto burst = (int) (0.5 * rate), period = (int) (3.5 * rate);
    juce::AudioBuffer<float> out (2, bursts * period);
    out.clear();
    juce::Random random (11);
    for (int b = 0; b < bursts; ++b)
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < burst; ++i)
                out.setSample (channel, b * period + i, 0.5f * (random.nextFloat() - 0.5f));
    return out;
}

// The display over the editor's body colour, as the editor paints it, at 1x and 2x.
bool snapshot (nimb::ui::LightField& field, const juce::File& directory, const juce::String& name)
{
    for (const auto scale : { 1, 2 })
    {
        juce::Image image (juce::Image::ARGB, bodyWidth * scale, bodyHeight * scale, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            g.fillAll (plexa::glass::glassBg);
            field.paintEntireComponent (g, true);
        }

        if (! nimb::snapshot::writePicture (image, directory, "light-field-" + name + "@" + juce::String (scale) + "x", "light-field-snapshot"))
            return false;
    }

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (nimb::tools::answeredVersion (argc, argv, "light-field-snapshot"))
        return 0;

    const juce::ScopedJuceInitialiser_GUI juce;

    int exitCode = 0;
    const auto folder = nimb::snapshot::outputFolder (argc, argv, "out/light-field", "light-field-snapshot", exitCode);

    if (! folder.has_value())
        return exitCode;

    const auto& directory = *folder;

    auto ok = true;

    // Hall with a darkening tail: long lows, short air. The chord rings, the vowel's tail above it.
    {
        Scene hall (0, 3.5f, { 1.6f, 1.3f, 1.0f, 0.75f, 0.5f, 0.35f }, 0);
        hall.runTo (2.9);
        ok = ok && snapshot (hall.display(), directory, "hall");
    }

    // Nimb with a shaped contour: a bright middle over a short low end, the signature glow.
    {
        Scene nimb (7, 3.0f, { 0.5f, 0.9f, 1.8f, 2.4f, 1.2f, 0.45f }, 7);
        nimb.runTo (2.9);
        ok = ok && snapshot (nimb.display(), directory, "nimb");

        // A node in the middle of a drag, its value label above it.
        auto& field = nimb.display();
        const auto centre = field.getContour().nodeCentre (3);
        field.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                           juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                           juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &field, &field,
                                           juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false));
        const juce::Point<float> moved (centre.x, centre.y + 38.0f);
        field.mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), moved,
                                           juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                           juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &field, &field,
                                           juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, true));
        nimb.runTo (3.0);
        ok = ok && snapshot (field, directory, "drag");
        field.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), moved, juce::ModifierKeys(),
                                         juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &field, &field,
                                         juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, true));

        // A selected band with its exact entry open, its target time below.
        field.getContour().selectBand (4, true);
        nimb.runTo (3.3);
        ok = ok && snapshot (field, directory, "entry");
        field.getContour().endInteraction (false);

        // FREEZE: the tail is held, the light stops, the readout says HOLD.
        nimb.set (nimb::param::freeze, 1.0f);
        nimb.runTo (4.0);
        ok = ok && snapshot (field, directory, "frozen");
    }

    // Hall with a shaped contour after four bursts of noise have died away: beside each requested
    // node, a ring where the tail was measured to decay; the selected band reads both.
    {
        Scene realised (0, 2.5f, { 1.6f, 1.3f, 1.0f, 0.75f, 0.5f, 0.35f }, 0, noiseBursts (4));
        realised.runTo (14.0);
        auto& field = realised.display();
        field.getContour().selectBand (3, false);
        realised.runTo (14.2);
        ok = ok && snapshot (field, directory, "realised");

        for (int band = 0; band < nimb::ui::ContourEditor::numBands; ++band)
        {
            const auto measured = field.getMeasuredDecay().measure().reading (band);
            std::cout << "band " << band << ": requested " << 2.5f * field.getContour().getDisplayedRatio (band) << " s, measured "
                      << (measured.shown().has_value() ? juce::String (*measured.shown(), 3) : juce::String ("-")) << "\n";
        }
    }

    // Nonlin: the contour is stored, drawn at a quarter of its strength, and nothing edits.
    {
        Scene nonlin (6, 1.2f, { 0.5f, 0.9f, 1.8f, 2.4f, 1.2f, 0.45f }, 6);
        nonlin.runTo (2.9);
        ok = ok && snapshot (nonlin.display(), directory, "nonlin");
    }

    return ok ? 0 : 1;
}
