/*
 * Writes the report's PNG files. For each space, writePlots gathers the decay measurements at
 * kPlotSampleRate in contour order and draws one decay-curve figure. It draws a spectrogram of the
 * first contour found and keeps that measurement for one echo-density figure covering every space.
 * Spaces with nothing measured at that rate get no files.
 */
#include "ReportPlots.h"

#include "DecayCurvePlot.h"
#include "EchoDensityPlot.h"
#include "snapshot/PngFile.h"
#include "SonogramPlot.h"

#include <stdexcept>

namespace nimb::report
{
namespace
{
std::string save (const juce::Image& image, const juce::File& directory, const std::string& name)
{
    const auto file = directory.getChildFile (juce::String (name));
    // Throws with the full path on failure; on success it returns only the bare name, so the
    // markdown can link relative to the directory.
    if (! snapshot::writePng (image, file))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    return name;
}
} // namespace

PlotFiles writePlots (const ReportResults& results, const juce::File& directory)
{
    PlotFiles files;
    std::vector<const DecayMeasurement*> flats;
    for (const auto& space : kSpaces)
    {
        std::vector<const DecayMeasurement*> contours;
        for (int c = 0; c < (int) kContours.size(); ++c)
            if (const auto* m = results.decay (space.index, kPlotSampleRate, c))
                contours.push_back (m);
        if (contours.empty())
            continue;

        files.decayCurves.push_back (save (drawDecayCurves (contours), directory, "decay-" + spaceStem (space.index) + ".png"));

        // contours keeps kContours order, so the front is the flat contour whenever that one was
        // measured. The title uses the measurement's own contour name either way.
        const auto& flat = *contours.front();
        flats.push_back (&flat);
        const auto title = juce::String (space.name) + ", " + flat.contour.name + ", 48 kHz";
        files.spectrograms.push_back (save (drawSpectrogram (computeSpectrogram (flat.impulseResponse, flat.sampleRate), title),
                                            directory, "spectrogram-" + spaceStem (space.index) + ".png"));
    }

    // Drawn once, even when no space produced a measurement.
    files.echoDensity = save (drawEchoDensity (flats, juce::String ("Echo density, ") + kContours[0].name + ", 48 kHz"),
                              directory, "echo-density.png");
    return files;
}

} // namespace nimb::report
